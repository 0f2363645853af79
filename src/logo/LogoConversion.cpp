/*
 * Turns one picture into the 128 x 48 dot logo, keeping intermediate results so that a repeated
 * conversion redoes only what its options touch. Convert normalizes the options into a ScaleKey;
 * Scale compares it with the last one and, if it differs, either takes pixels straight from the
 * picture or scales the reduced, turned plane from Oriented. Convert then lays the result over the
 * background, picks a threshold and packs the dots into bits. The caches change without locking,
 * so calls to Convert on one object must not overlap.
 */
#include "logo/LogoConversion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "logo/AreaScale.h"
#include "logo/Dithering.h"
#include "logo/LightPlane.h"
#include "logo/LinearLight.h"
#include "logo/Otsu.h"
#include "write/LogoBitmap.h"

namespace velmora::logo {
namespace {

// A reduced picture keeps at least twice the resolution any scaling takes
// from it (no scaling takes more than 128 pixels across the shorter side),
// and at most about four million pixels.
constexpr int kKeptAcrossShorterSide = 2 * kLogoWidth;
constexpr double kMostReducedPixels = 4.0e6;

// The larger of the two limits wins, never below 1. A 4000 x 3000 picture gets 3000 / 256 = 11
// from its shorter side and 2 from its pixel count, so 11; a 60000 x 400 strip gets 1 and 3, so 3.
int ReductionFactor(int width, int height) {
    const int byShorterSide = std::min(width, height) / kKeptAcrossShorterSide;
    const double pixels = static_cast<double>(width) * height;
    const int byCount = static_cast<int>(std::ceil(std::sqrt(pixels / kMostReducedPixels)));
    return std::max({1, byShorterSide, byCount});
}

// Brings the angle into 0..359 first, since % keeps the sign: -90 becomes 270, 450 becomes 90. An
// angle off the quarter turns, such as 45, counts as 0.
int NormalRotation(int rotation) {
    const int r = ((rotation % 360) + 360) % 360;
    return r == 90 || r == 180 || r == 270 ? r : 0;
}

// Rounds down for negative values too, where / rounds towards zero: -3 gives -2, not -1. A centred
// picture with an odd difference thus leans to the left and top whether it is smaller or larger
// than the logo.
int FloorHalf(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

struct LogoConversion::State {
    struct OrientationKey {
        int rotation = 0;
        bool mirrorHorizontal = false;
        bool mirrorVertical = false;
        bool operator==(const OrientationKey&) const = default;
    };

    struct ScaleKey {
        OrientationKey orientation;
        Scaling scaling = Scaling::kAuto;
        bool operator==(const ScaleKey&) const = default;
    };

    RgbaPicture picture;
    std::optional<LightPlane> reduced;
    int factor = 1;
    std::optional<OrientationKey> orientedKey;
    LightPlane oriented;
    std::optional<ScaleKey> scaledKey;
    LightPlane scaled;    // 128 x 48
    Placement placement;  // where the picture lies in the logo

    const LightPlane& Oriented(const OrientationKey& key) {
        // Made on the first scaled conversion and then kept, as the picture does not change after
        // construction; conversions at original size do not need it.
        if (!reduced) {
            factor = ReductionFactor(picture.width, picture.height);
            reduced = ReducedPlane(picture, factor);
        }
        // Upright and unmirrored, the reduced picture serves as it is.
        if (key == OrientationKey{}) return *reduced;
        if (orientedKey != key) {
            oriented =
                OrientedPlane(*reduced, key.rotation, key.mirrorHorizontal, key.mirrorVertical);
            orientedKey = key;
        }
        return oriented;
    }

    // Original size, straight from the picture: only the pixels that land in
    // the logo are read.
    void TakeOriginal(const OrientationKey& key, int width, int height) {
        placement = {FloorHalf(kLogoWidth - width), FloorHalf(kLogoHeight - height), width, height};
        scaled.Resize(kLogoWidth, kLogoHeight);
        // A picture larger than the logo has a negative left or top: 300 wide gives left -86, so
        // logo column 0 shows column 86 of the turned picture.
        for (int y = std::max(0, placement.top); y < std::min(kLogoHeight, placement.top + height);
             ++y) {
            for (int x = std::max(0, placement.left);
                 x < std::min(kLogoWidth, placement.left + width); ++x) {
                const SourcePixel s =
                    SourceOf(x - placement.left, y - placement.top, picture.width, picture.height,
                             key.rotation, key.mirrorHorizontal, key.mirrorVertical);
                const std::uint8_t* p = picture.rgba.data() + picture.PixelIndex(s.x, s.y);
                const float a = p[3] * (1.0f / 255.0f);
                // Light is stored multiplied by alpha, as Convert adds only the background's share
                // to it.
                scaled.light[scaled.Index(x, y)] = LuminanceOf(p[0], p[1], p[2]) * a;
                scaled.alpha[scaled.Index(x, y)] = a;
            }
        }
    }

    void Scale(const ScaleKey& key) {
        if (scaledKey == key) return;
        scaledKey = key;
        const bool turned = key.orientation.rotation % 180 != 0;
        const int width = turned ? picture.height : picture.width;
        const int height = turned ? picture.width : picture.height;
        if (picture.Empty()) {
            placement = {};
            scaled.Resize(kLogoWidth, kLogoHeight);
            return;
        }
        Scaling scaling = key.scaling;
        if (scaling == Scaling::kAuto)
            scaling =
                width <= kLogoWidth && height <= kLogoHeight ? Scaling::kOriginal : Scaling::kFit;
        if (scaling == Scaling::kOriginal) {
            TakeOriginal(key.orientation, width, height);
            return;
        }
        ConvertOptions sizing;
        sizing.scaling = scaling;
        const PictureSize size = DrawingSize(width, height, sizing);
        placement = {FloorHalf(kLogoWidth - size.width), FloorHalf(kLogoHeight - size.height),
                     size.width, size.height};
        scaled = ScaledIntoLogo(Oriented(key.orientation), placement);
    }
};

LogoConversion::LogoConversion(RgbaPicture picture) : state_(std::make_unique<State>()) {
    state_->picture = std::move(picture);
}
// Defined here because unique_ptr can destroy State only where that type is complete.
LogoConversion::~LogoConversion() = default;
// A moved-from object holds no State, so it may only be assigned to or destroyed; Picture and
// Convert would dereference null.
LogoConversion::LogoConversion(LogoConversion&&) noexcept = default;
LogoConversion& LogoConversion::operator=(LogoConversion&&) noexcept = default;

const RgbaPicture& LogoConversion::Picture() const {
    return state_->picture;
}

ConvertedLogo LogoConversion::Convert(const ConvertOptions& options) {
    State& s = *state_;
    State::ScaleKey key;
    key.orientation = {NormalRotation(options.rotation), options.mirrorHorizontal,
                       options.mirrorVertical};
    key.scaling = options.scaling;
    s.Scale(key);

    // Over the background, then brightness encoded back to sRGB 0..255.
    const float background = options.background == Background::kWhite ? 1.0f : 0.0f;
    std::vector<std::uint8_t> brightness(static_cast<std::size_t>(kLogoWidth * kLogoHeight));
    std::vector<std::uint8_t> inside;  // the picture's own pixels, for Otsu
    for (int y = 0; y < kLogoHeight; ++y) {
        for (int x = 0; x < kLogoWidth; ++x) {
            const std::size_t at = s.scaled.Index(x, y);
            // Half-transparent white has light 0.5 and alpha 0.5: 1.0 over white, 0.5 over black.
            const float light = s.scaled.light[at] + (1.0f - s.scaled.alpha[at]) * background;
            brightness[at] = static_cast<std::uint8_t>(SrgbOfLinear(light));
            const Placement& p = s.placement;
            // The margins are left out of Otsu's sample, where their background would pull the
            // threshold. An empty picture has no pixels of its own, so the whole field is used
            // instead.
            if (x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height)
                inside.push_back(brightness[at]);
        }
    }

    ConvertedLogo logo;
    logo.threshold = options.threshold
                         ? std::clamp(*options.threshold, 0, 255)
                         : OtsuThreshold(inside.empty() ? std::span<const std::uint8_t>(brightness)
                                                        : std::span<const std::uint8_t>(inside));
    const std::vector<bool> dots =
        DotsOf(brightness, kLogoWidth, kLogoHeight, logo.threshold, options.dither);

    // A dot is colour index 0: a 0-bit.
    logo.bits.fill(0);
    for (int y = 0; y < kLogoHeight; ++y) {
        for (int x = 0; x < kLogoWidth; ++x) {
            const bool dot = dots[static_cast<std::size_t>(y * kLogoWidth + x)] != options.invert;
            // Rows are 16 bytes, the leftmost pixel in the top bit: x 10, y 2 sets 0x20 in byte
            // 33.
            if (!dot)
                logo.bits[static_cast<std::size_t>(y * (kLogoWidth / 8) + x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    logo.frame = LogoFrameOf(logo.bits);
    return logo;
}

}  // namespace velmora::logo
