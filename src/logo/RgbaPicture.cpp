/*
 * Builds a picture of one colour by sizing the buffer and writing each pixel's four bytes.
 */
#include "logo/RgbaPicture.h"

namespace velmora::logo {

RgbaPicture SolidPicture(int width, int height, std::uint32_t rgb, std::uint8_t alpha) {
    RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // The casts keep the low eight bits: 0x123456 gives 0x12, 0x34, 0x56, and bits above the
        // 24 are dropped.
        picture.rgba[4 * i] = static_cast<std::uint8_t>(rgb >> 16);
        picture.rgba[4 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
        picture.rgba[4 * i + 2] = static_cast<std::uint8_t>(rgb);
        picture.rgba[4 * i + 3] = alpha;
    }
    return picture;
}

}  // namespace velmora::logo
