// How a picture becomes a logo: scaling, background, threshold, dithering,
// invert, rotation and mirroring. Their names as text (command line,
// config.ini) are in ConvertOptionsText.h.
#pragma once

#include <optional>

namespace velmora::logo {

enum class Scaling {
    kAuto,      // original when the picture fits into 128 x 48, else fit
    kFit,       // the whole picture inside 128 x 48, aspect kept, padded with the background
    kFill,      // covers 128 x 48, aspect kept, the middle taken
    kStretch,   // to 128 x 48 exactly
    kOriginal,  // no scaling, centred, cropped where larger
};

// Fills the padding and shows through transparent pixels.
enum class Background { kWhite, kBlack };

enum class Dither {
    kNone,
    kFloydSteinberg,
    kAtkinson,
    kBayer,  // 8 x 8 ordered
};

struct ConvertOptions {
    Scaling scaling = Scaling::kAuto;
    Background background = Background::kWhite;
    // A dot where the brightness (0-255) is below it; nullopt: Otsu's threshold
    // of the scaled picture.
    std::optional<int> threshold = 128;
    Dither dither = Dither::kNone;
    bool invert = false;
    int rotation = 0;               // degrees clockwise: 0, 90, 180 or 270; applied before scaling
    bool mirrorHorizontal = false;  // left and right swapped, after the rotation
    bool mirrorVertical = false;    // top and bottom swapped, after the rotation

    bool operator==(const ConvertOptions&) const = default;
};

// The size, in pixels of the picture before rotation, at which a picture of
// width x height would be taken at scale 1 under these options (rounded to
// whole pixels, at least 1 x 1): for a picture that can be drawn at any size
// (SVG), so that it is drawn once at the size it is shown and never resampled.
struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};
PictureSize DrawingSize(int width, int height, const ConvertOptions& options);

}  // namespace velmora::logo
