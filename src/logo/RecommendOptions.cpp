#include "logo/RecommendOptions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "logo/LinearLight.h"
#include "logo/Otsu.h"
#include "write/LogoFrame.h"

namespace velmora::logo {
namespace {

// A histogram needs no more pixels than this; a larger picture is sampled
// on an even grid.
constexpr double kMostSamples = 1 << 18;

// Two main levels: the split between them holds most of the variance (a
// logo, text, a scanned page with its noise), or the picture has only a few
// levels at all (flat drawing: a logo in a few colours, line art on a
// tinted field), which a threshold keeps crisp where dithering would break
// thin lines into dots.
constexpr double kLeastTwoLevelSeparation = 0.9;
constexpr double kMostFewLevelsEntropy = 5.0;  // bits
// A background swallows the picture when the brightness varies less than a
// quarter of what it does over the other background (a sixteenth of the
// variance).
constexpr double kSwallowedVariance = 1.0 / 16;
constexpr double kLeastTransparentShare = 0.1;

struct Histograms {
    BrightnessHistogram overWhite{};
    BrightnessHistogram overBlack{};
    double transparent = 0.0;  // the share of pixels not wholly opaque
};

Histograms Sampled(const RgbaPicture& picture) {
    Histograms h;
    const double pixels = static_cast<double>(picture.width) * picture.height;
    const int step = std::max(1, static_cast<int>(std::ceil(std::sqrt(pixels / kMostSamples))));
    double samples = 0.0;
    for (int y = step / 2; y < picture.height; y += step) {
        for (int x = step / 2; x < picture.width; x += step) {
            const std::uint8_t* p = picture.rgba.data() + picture.PixelIndex(x, y);
            const float light = LuminanceOf(p[0], p[1], p[2]);
            samples += 1.0;
            if (p[3] == 255) {
                const int v = SrgbOfLinear(light);
                h.overWhite[v] += 1.0;
                h.overBlack[v] += 1.0;
                continue;
            }
            const float a = p[3] * (1.0f / 255.0f);
            h.overWhite[SrgbOfLinear(light * a + 1.0f - a)] += 1.0;
            h.overBlack[SrgbOfLinear(light * a)] += 1.0;
            h.transparent += 1.0;
        }
    }
    if (samples > 0.0) h.transparent /= samples;
    return h;
}

// The histogram's entropy in bits: about log2 of how many levels the picture
// really uses.
double Entropy(const BrightnessHistogram& histogram) {
    double n = 0.0;
    for (double count : histogram)
        n += count;
    double bits = 0.0;
    for (double count : histogram)
        if (count > 0.0) bits -= count / n * std::log2(count / n);
    return bits;
}

PictureKind KindOf(const BrightnessHistogram& histogram) {
    return SplitOf(histogram).separation >= kLeastTwoLevelSeparation ||
                   Entropy(histogram) < kMostFewLevelsEntropy
               ? PictureKind::kTwoLevel
               : PictureKind::kManyLevel;
}

}  // namespace

Recommendation RecommendOptions(const RgbaPicture& picture, const ConvertOptions& current) {
    Recommendation r;
    ConvertOptions& o = r.options;
    o = current;

    const bool turned = current.rotation % 180 != 0;
    const int width = turned ? picture.height : picture.width;
    const int height = turned ? picture.width : picture.height;
    o.scaling = width > kLogoWidth || height > kLogoHeight ? Scaling::kFit : Scaling::kOriginal;

    const Histograms h = Sampled(picture);
    if (h.transparent >= kLeastTransparentShare) {
        const double overWhite = SplitOf(h.overWhite).variance;
        const double overBlack = SplitOf(h.overBlack).variance;
        if (o.background == Background::kWhite && overWhite < kSwallowedVariance * overBlack)
            o.background = Background::kBlack;
        else if (o.background == Background::kBlack && overBlack < kSwallowedVariance * overWhite)
            o.background = Background::kWhite;
    }

    r.kind = KindOf(o.background == Background::kWhite ? h.overWhite : h.overBlack);
    if (r.kind == PictureKind::kTwoLevel) {
        o.threshold.reset();
        o.dither = Dither::kNone;
    } else {
        o.threshold = 128;
        o.dither = Dither::kAtkinson;
    }
    return r;
}

}  // namespace velmora::logo
