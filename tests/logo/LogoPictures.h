// Pictures made for the conversion's tests, and reading the dots back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "logo/ConvertedLogo.h"
#include "logo/RgbaPicture.h"

namespace velmora::test {

// A picture whose pixel (x, y) is colour(x, y): 0xAARRGGBB, alpha in the top
// byte (0xFF000000 opaque black).
inline logo::RgbaPicture PaintedPicture(int width, int height,
                                        const std::function<std::uint32_t(int, int)>& colour) {
    logo::RgbaPicture picture = logo::SolidPicture(width, height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            const std::size_t at = picture.PixelIndex(x, y);
            picture.rgba[at] = static_cast<std::uint8_t>(c >> 16);
            picture.rgba[at + 1] = static_cast<std::uint8_t>(c >> 8);
            picture.rgba[at + 2] = static_cast<std::uint8_t>(c);
            picture.rgba[at + 3] = static_cast<std::uint8_t>(c >> 24);
        }
    }
    return picture;
}

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
inline constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Black where black(x, y), white elsewhere.
inline logo::RgbaPicture BlackWhitePicture(int width, int height,
                                           const std::function<bool(int, int)>& black) {
    return PaintedPicture(width, height,
                          [&](int x, int y) { return black(x, y) ? kOpaqueBlack : kOpaqueWhite; });
}

// The dot at column x, row y of the logo (colour index 0 in its bits).
inline bool DotAt(const logo::ConvertedLogo& logo, int x, int y) {
    const std::uint8_t byte = logo.bits[static_cast<std::size_t>(y * 16 + x / 8)];
    return (byte >> (7 - x % 8) & 1) == 0;
}

inline int DotCount(const logo::ConvertedLogo& logo) {
    int count = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x)
            count += DotAt(logo, x, y) ? 1 : 0;
    return count;
}

// The first (x, y) at which the dots differ from expected(x, y), as text;
// empty when they all agree.
inline std::string FirstDotMismatch(const logo::ConvertedLogo& logo,
                                    const std::function<bool(int, int)>& expected) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x)
            if (DotAt(logo, x, y) != expected(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       (DotAt(logo, x, y) ? "a dot" : "blank");
    return {};
}

}  // namespace velmora::test
