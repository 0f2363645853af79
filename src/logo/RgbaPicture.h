// A decoded picture as the conversion takes it: 8-bit sRGB with straight
// (not premultiplied) alpha, four bytes a pixel in the order R, G, B, A, rows
// top row first with no gap between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::logo {

// The most memory a decoded picture may take: 64 megapixels at four bytes.
inline constexpr std::int64_t kMostPictureBytes = std::int64_t{256} << 20;

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    std::size_t PixelIndex(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4;
    }
};

// A picture of the given size, every pixel the colour 0xRRGGBB with alpha a.
RgbaPicture SolidPicture(int width, int height, std::uint32_t rgb, std::uint8_t alpha = 255);

}  // namespace velmora::logo
