// Our reader of BMP files. It takes the files the Windows bitmap loader takes
// (core, info, V2 to V5 headers; rows bottom-up or top-down; 1 to 32 bits per
// pixel, uncompressed, bit fields or run-length encoded) and reports their
// width, height and bits per pixel. Only the logo's pixels are ever needed,
// so it hands out the rows of 1-bit pictures only. Anything malformed is
// refused with its cause; the reader never reads outside the bytes it is
// given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

enum class BmpError {
    kNone,
    kNotBmp,             // no "BM" at the start
    kTruncated,          // shorter than its own headers
    kUnsupportedHeader,  // an information header of a size no loader knows
    kBadPlanes,          // planes other than 1
    kBadDimensions,      // zero, negative width, or beyond kBmpMaxDimension
    kBadDepth,           // bits per pixel not 1, 4, 8, 16, 24 or 32
    kBadCompression,     // unknown, or not allowed with this depth or row order
    kPaletteOutside,     // the colour table runs past the end of the file
    kPixelsOutside,      // the pixel data starts inside the headers or runs past the end
};

// Short English name of an error, for test output and diagnostics.
std::string_view BmpErrorName(BmpError error);

// Widest and tallest picture taken: the largest the 12-byte core header can
// hold, and far beyond any logo.
inline constexpr int kBmpMaxDimension = 65535;

struct BmpPicture {
    int width = 0;
    int height = 0;  // always positive; the file's row order is undone below
    int bitsPerPixel = 0;
    // 1-bit pictures only (else empty): height rows of (width + 7) / 8 bytes,
    // top row first, leftmost pixel in bit 7, each bit the pixel's index in
    // the colour table (the table itself is not looked at).
    std::vector<std::uint8_t> monoRows;
    // 1-bit pictures: the colours of entries 0 and 1 of the colour table as
    // 0xRRGGBB, for showing the picture as it looks (black and white where
    // the table holds fewer entries).
    std::array<std::uint32_t, 2> monoColours{0x000000, 0xFFFFFF};
};

// The colour index (0 or 1) of pixel x in one row of 1-bit pixels, leftmost
// pixel in bit 7: a monoRows row, or a row of a logo's raw bits.
constexpr int MonoBit(const std::uint8_t* row, int x) {
    return row[x / 8] >> (7 - x % 8) & 1;
}

struct BmpReadResult {
    BmpError error = BmpError::kNone;
    BmpPicture picture;
    bool Ok() const { return error == BmpError::kNone; }
};

BmpReadResult ReadBmp(std::span<const std::uint8_t> file);

}  // namespace velmora
