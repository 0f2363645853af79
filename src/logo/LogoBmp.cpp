/*
 * Writes logo bits as a complete BMP file and, separately, expands the rows of a 1-bit BMP into an
 * RGBA picture. Both take a 0 bit as black, and the written file says the same in its colour
 * table.
 */
#include "logo/LogoBmp.h"

#include <cstddef>

namespace velmora::logo {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteBytes = 8;
constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;
constexpr std::size_t kRowBytes = kLogoWidth / 8;

// Stores the low bytes of value, least significant first, whatever the host's byte order: 2835
// (0x0B13) in four bytes becomes 13 0B 00 00.
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> LogoBmpBytes(const RawBits& bits) {
    // The zero fill supplies the fields not written below: the reserved ones, the compression and
    // the black palette entry at 54.
    std::vector<std::uint8_t> out(kPixelOffset + kLogoBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    PutLe(out, 10, kPixelOffset, 4);
    PutLe(out, 14, kInfoHeaderBytes, 4);
    PutLe(out, 18, kLogoWidth, 4);
    PutLe(out, 22, kLogoHeight, 4);  // positive: bottom-up
    PutLe(out, 26, 1, 2);            // planes
    PutLe(out, 28, 1, 2);            // bits per pixel
    PutLe(out, 34, kLogoBytes, 4);   // image size (compression 0 at 30)
    PutLe(out, 38, 2835, 4);         // 72 dpi
    PutLe(out, 42, 2835, 4);
    PutLe(out, 46, 2, 4);  // colours used
    PutLe(out, 50, 2, 4);  // colours important
    // Entry 0 black (blue, green, red, reserved), entry 1 white.
    PutLe(out, 58, 0x00FFFFFF, 4);
    // Rows are flipped for the bottom-up file: row 0 lands at 62 + 47 * 16 = 814. A row of 16
    // bytes is a multiple of four, as BMP requires, so no padding is added.
    for (int row = 0; row < kLogoHeight; ++row) {
        const std::size_t from = static_cast<std::size_t>(row) * kRowBytes;
        const std::size_t to =
            kPixelOffset + static_cast<std::size_t>(kLogoHeight - 1 - row) * kRowBytes;
        for (std::size_t i = 0; i < kRowBytes; ++i)
            out[to + i] = bits[from + i];
    }
    return out;
}

RgbaPicture MonoBmpPicture(const BmpPicture& bmp) {
    RgbaPicture picture;
    if (bmp.bitsPerPixel != 1 || bmp.width <= 0 || bmp.height <= 0) return picture;
    picture = SolidPicture(bmp.width, bmp.height, 0xFFFFFF);
    // Rows are read as packed to whole bytes, without BMP's four-byte padding: width 10 takes 2
    // bytes.
    const std::size_t rowBytes = static_cast<std::size_t>((bmp.width + 7) / 8);
    for (int y = 0; y < bmp.height; ++y) {
        const std::uint8_t* row = bmp.monoRows.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < bmp.width; ++x) {
            // Only the black pixels are written; the rest keep the white fill, and alpha is left
            // as it was.
            if (MonoBit(row, x) == 0) {
                const std::size_t at = picture.PixelIndex(x, y);
                picture.rgba[at] = picture.rgba[at + 1] = picture.rgba[at + 2] = 0;
            }
        }
    }
    return picture;
}

}  // namespace velmora::logo
