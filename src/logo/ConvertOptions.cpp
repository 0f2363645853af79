/*
 * Works out how large a picture ends up in the logo under the chosen scaling, and gives that size
 * in the picture's own orientation, before rotation.
 */
#include "logo/ConvertOptions.h"

#include <algorithm>
#include <cmath>

#include "write/LogoFrame.h"

namespace velmora::logo {

PictureSize DrawingSize(int width, int height, const ConvertOptions& options) {
    if (width <= 0 || height <= 0) return {1, 1};
    const bool turned = options.rotation == 90 || options.rotation == 270;
    // The picture's size after rotation, and the size it takes in the logo.
    const double w = turned ? height : width;
    const double h = turned ? width : height;
    Scaling scaling = options.scaling;
    if (scaling == Scaling::kAuto)
        scaling = w <= kLogoWidth && h <= kLogoHeight ? Scaling::kOriginal : Scaling::kFit;
    double tw = w;
    double th = h;
    switch (scaling) {
        case Scaling::kFit:
        case Scaling::kFill: {
            const double sx = kLogoWidth / w;
            const double sy = kLogoHeight / h;
            // The smaller factor keeps the whole picture inside, the larger one covers the logo.
            // For 1280 x 960 the factors are 0.1 and 0.05: fit gives 64 x 48, fill 128 x 96.
            const double s = scaling == Scaling::kFit ? std::min(sx, sy) : std::max(sx, sy);
            tw = w * s;
            th = h * s;
            break;
        }
        case Scaling::kStretch:
            tw = kLogoWidth;
            th = kLogoHeight;
            break;
        default:
            break;
    }
    // An extreme aspect filled could ask for more than an int holds.
    constexpr double kMostSide = 1 << 24;
    // The cap comes before the conversion to int. The lower bound matters for thin pictures: 1000
    // x 1 fitted is 0.128 high, which rounds to 0 and becomes 1.
    const int rw = std::max(1, static_cast<int>(std::lround(std::min(tw, kMostSide))));
    const int rh = std::max(1, static_cast<int>(std::lround(std::min(th, kMostSide))));
    // Sides are swapped back: 100 x 400 turned by 90 is fitted as 400 x 100 to 128 x 32, and
    // returned as 32 x 128.
    return turned ? PictureSize{rh, rw} : PictureSize{rw, rh};
}

}  // namespace velmora::logo
