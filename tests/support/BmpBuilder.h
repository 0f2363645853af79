// Builds BMP files in memory for tests: any size, depth, header kind, row
// order, colour table and pixels, so that a test says only what matters to it.
//
//     // A 128 x 48 logo, white with one black dot at column 3, row 5:
//     auto bytes = BuildBmp(MonoRecipe([](int x, int y) { return x == 3 && y == 5; }));
//
//     // The same dots as an 8-bit, top-down, V5-header file:
//     BmpRecipe recipe = MonoRecipe(black);
//     recipe.bitsPerPixel = 8;
//     recipe.header = BmpHeaderKind::kV5;
//     recipe.topDown = true;
//
//     WriteBytes(dir / "logo.bmp", bytes);
//
// Tests that want a broken file build a good one and patch it with PutLe16 /
// PutLe32 at the offsets in bmp_offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Utf8Path.h"

namespace velmora::test {

// The information header written, by its size in bytes.
enum class BmpHeaderKind {
    kCore = 12,  // BITMAPCOREHEADER: 16-bit dimensions, 3-byte colour entries, bottom-up only
    kInfo = 40,  // BITMAPINFOHEADER (bit-field masks follow it)
    kV2 = 52,    // with the red, green and blue masks inside
    kV3 = 56,    // and the alpha mask
    kV4 = 108,   // BITMAPV4HEADER
    kV5 = 124,   // BITMAPV5HEADER
};

// The compression written: uncompressed; run-length for 8 bpp (kRle8) and
// 4 bpp (kRle4); colour masks for 16 and 32 bpp (kBitfields).
enum class BmpCompression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

struct BmpRecipe {
    int width = 128;
    int height = 48;
    int bitsPerPixel = 1;  // 1, 4, 8, 16, 24 or 32
    BmpHeaderKind header = BmpHeaderKind::kInfo;
    BmpCompression compression = BmpCompression::kRgb;
    bool topDown = false;  // written as a negative height
    // Colour table, entries 0x00RRGGBB. Empty: black then white for 1 bpp, a
    // grey ramp for 4 and 8 bpp, no table above 8 bpp.
    std::vector<std::uint32_t> palette;
    // The pixel at column x, row y (row 0 at the top): the colour-table index
    // up to 8 bpp, 0x00RRGGBB above. Empty: every pixel 1.
    std::function<std::uint32_t(int x, int y)> pixel;
};

// A 1-bit picture on the usual table (index 0 black, index 1 white): black
// where black(x, y), white elsewhere. For depths up to 8 the same indices
// stay valid when a test changes bitsPerPixel; above 8 pixel gives colours.
inline BmpRecipe MonoRecipe(std::function<bool(int x, int y)> black, int width = 128,
                            int height = 48) {
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.pixel = [black](int x, int y) -> std::uint32_t { return black(x, y) ? 0 : 1; };
    return recipe;
}

// Offsets of the fields of a file with a 40-byte or larger header.
namespace bmp_offset {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kFileSize = 2;
inline constexpr std::size_t kPixelOffset = 10;
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kPlanes = 26;
inline constexpr std::size_t kBitsPerPixel = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kImageSize = 34;
inline constexpr std::size_t kColoursUsed = 46;
}  // namespace bmp_offset

inline void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    PutLe16(bytes, at, value & 0xFFFF);
    PutLe16(bytes, at + 2, value >> 16);
}

namespace bmp_detail {

inline void AppendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint32_t> DefaultPalette(int bitsPerPixel) {
    if (bitsPerPixel == 1) return {0x000000, 0xFFFFFF};
    if (bitsPerPixel > 8) return {};
    const int n = 1 << bitsPerPixel;
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(i * 255 / (n - 1));
        palette.push_back(v << 16 | v << 8 | v);
    }
    return palette;
}

// The colour masks written for bit fields (and into V2 to V5 headers).
inline void Masks(int bitsPerPixel, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
    if (bitsPerPixel == 16) {
        r = 0xF800, g = 0x07E0, b = 0x001F;  // 5-6-5
    } else {
        r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF;
    }
}

// One stored row, uncompressed and padded to 4 bytes.
inline std::vector<std::uint8_t> PackRow(const BmpRecipe& recipe, int y) {
    const std::size_t stride =
        (static_cast<std::size_t>(recipe.width) * recipe.bitsPerPixel + 31) / 32 * 4;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < recipe.width; ++x) {
        const std::uint32_t p = recipe.pixel ? recipe.pixel(x, y) : 1;
        const std::uint32_t red = p >> 16 & 0xFF, green = p >> 8 & 0xFF, blue = p & 0xFF;
        switch (recipe.bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const int bpp = recipe.bitsPerPixel;
                const std::size_t bit = static_cast<std::size_t>(x) * bpp;
                const int shift = 8 - bpp - static_cast<int>(bit % 8);
                row[bit / 8] |= static_cast<std::uint8_t>((p & ((1u << bpp) - 1)) << shift);
                break;
            }
            case 16: {
                const std::uint32_t v =
                    recipe.compression == BmpCompression::kBitfields
                        ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3   // 5-6-5
                        : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;  // 5-5-5
                row[2 * x] = static_cast<std::uint8_t>(v);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            }
            case 24:
            case 32: {
                const std::size_t at = static_cast<std::size_t>(x) * (recipe.bitsPerPixel / 8);
                row[at] = static_cast<std::uint8_t>(blue);
                row[at + 1] = static_cast<std::uint8_t>(green);
                row[at + 2] = static_cast<std::uint8_t>(red);
                break;
            }
        }
    }
    return row;
}

// Run-length data, one run per pixel: simple and valid.
inline std::vector<std::uint8_t> RunLengthData(const BmpRecipe& recipe) {
    std::vector<std::uint8_t> out;
    for (int stored = 0; stored < recipe.height; ++stored) {
        const int y = recipe.height - 1 - stored;  // always bottom-up
        for (int x = 0; x < recipe.width; ++x) {
            const std::uint32_t p = recipe.pixel ? recipe.pixel(x, y) : 1;
            out.push_back(1);
            out.push_back(static_cast<std::uint8_t>(
                recipe.compression == BmpCompression::kRle4 ? (p & 0x0F) << 4 : p & 0xFF));
        }
        out.push_back(0);
        out.push_back(stored + 1 == recipe.height ? 1 : 0);  // end of bitmap, else end of line
    }
    return out;
}

}  // namespace bmp_detail

// The bytes of a BMP file as recipe describes it.
inline std::vector<std::uint8_t> BuildBmp(const BmpRecipe& recipe) {
    using namespace bmp_detail;
    const bool core = recipe.header == BmpHeaderKind::kCore;
    const std::uint32_t headerBytes = static_cast<std::uint32_t>(recipe.header);
    const std::vector<std::uint32_t> palette =
        recipe.palette.empty() ? DefaultPalette(recipe.bitsPerPixel) : recipe.palette;
    const bool bitfields = recipe.compression == BmpCompression::kBitfields;
    const bool runLength =
        recipe.compression == BmpCompression::kRle8 || recipe.compression == BmpCompression::kRle4;

    std::vector<std::uint8_t> pixels;
    if (runLength) {
        pixels = RunLengthData(recipe);
    } else {
        for (int stored = 0; stored < recipe.height; ++stored) {
            const std::vector<std::uint8_t> row =
                PackRow(recipe, recipe.topDown ? stored : recipe.height - 1 - stored);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }

    std::uint32_t red = 0, green = 0, blue = 0;
    Masks(recipe.bitsPerPixel, red, green, blue);
    const std::uint32_t maskBytes = bitfields && recipe.header == BmpHeaderKind::kInfo ? 12 : 0;
    const std::uint32_t tableBytes = static_cast<std::uint32_t>(palette.size()) * (core ? 3 : 4);
    const std::uint32_t pixelOffset = 14 + headerBytes + maskBytes + tableBytes;
    const std::uint32_t fileBytes = pixelOffset + static_cast<std::uint32_t>(pixels.size());

    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    AppendLe(out, fileBytes, 4);
    AppendLe(out, 0, 4);  // reserved
    AppendLe(out, pixelOffset, 4);
    AppendLe(out, headerBytes, 4);
    if (core) {
        AppendLe(out, static_cast<std::uint32_t>(recipe.width), 2);
        AppendLe(out, static_cast<std::uint32_t>(recipe.height), 2);
        AppendLe(out, 1, 2);
        AppendLe(out, static_cast<std::uint32_t>(recipe.bitsPerPixel), 2);
    } else {
        AppendLe(out, static_cast<std::uint32_t>(recipe.width), 4);
        AppendLe(out, static_cast<std::uint32_t>(recipe.topDown ? -recipe.height : recipe.height),
                 4);
        AppendLe(out, 1, 2);
        AppendLe(out, static_cast<std::uint32_t>(recipe.bitsPerPixel), 2);
        AppendLe(out, static_cast<std::uint32_t>(recipe.compression), 4);
        AppendLe(out, static_cast<std::uint32_t>(pixels.size()), 4);
        AppendLe(out, 2835, 4);  // 72 dots per inch
        AppendLe(out, 2835, 4);
        AppendLe(out, recipe.palette.empty() ? 0 : static_cast<std::uint32_t>(palette.size()), 4);
        AppendLe(out, 0, 4);  // all colours important
        if (headerBytes >= 52) {
            AppendLe(out, red, 4);
            AppendLe(out, green, 4);
            AppendLe(out, blue, 4);
        }
        if (headerBytes >= 56) AppendLe(out, recipe.bitsPerPixel == 32 ? 0xFF000000 : 0, 4);
        if (headerBytes >= 108) {
            AppendLe(out, 0x73524742, 4);         // 'sRGB'
            out.resize(out.size() + 36 + 12, 0);  // end points and gamma, unused with sRGB
        }
        if (headerBytes >= 124) {
            AppendLe(out, 4, 4);  // LCS_GM_IMAGES
            AppendLe(out, 0, 4);  // no colour profile
            AppendLe(out, 0, 4);
            AppendLe(out, 0, 4);  // reserved
        }
        if (maskBytes != 0) {
            AppendLe(out, red, 4);
            AppendLe(out, green, 4);
            AppendLe(out, blue, 4);
        }
    }
    for (const std::uint32_t colour : palette) {
        AppendLe(out, colour, 3);  // blue, green, red
        if (!core) out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Writes bytes to path, replacing any file there. False when it cannot.
inline bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(Utf8Path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

}  // namespace velmora::test
