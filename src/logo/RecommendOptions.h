// The options that give a legible first result, chosen from the picture
// itself: from its brightness histogram (the brightness the conversion takes,
// over the background), whether it is a picture of two main levels or of
// many, and from its size, whether it is scaled.
//
//   two main levels, or a few flat ones    Otsu's threshold, no dithering
//   (a logo, line art, text)
//   many levels (a photo, a shaded         Atkinson dithering, threshold 128
//   illustration)
//
// Atkinson rather than Floyd-Steinberg: it passes on only three quarters of
// each dot's error, so the darkest and lightest areas go solid and the rest
// keeps more contrast, which at 128 x 48 dots shows a face or a shape where
// Floyd-Steinberg's finer shades blur it.
//
// A picture larger than the logo is fitted into it, a smaller one taken at
// its own size. Rotation, mirroring and invert are the operator's: the
// picture cannot tell which way up it is meant or which colour the dots
// should be. The background is changed only where the picture's transparent
// part would swallow the rest: light marks on a transparent field against a
// white background, dark ones against black.
#pragma once

#include "logo/ConvertOptions.h"
#include "logo/RgbaPicture.h"

namespace velmora::logo {

enum class PictureKind {
    kTwoLevel,   // two main levels, or only a few levels at all
    kManyLevel,  // a photo, a shaded illustration
};

struct Recommendation {
    ConvertOptions options;
    PictureKind kind = PictureKind::kTwoLevel;
    bool operator==(const Recommendation&) const = default;
};

// current: the options in force; their rotation, mirroring and invert are
// kept, and their background unless the picture clearly needs the other.
Recommendation RecommendOptions(const RgbaPicture& picture, const ConvertOptions& current = {});

}  // namespace velmora::logo
