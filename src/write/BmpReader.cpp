/*
 * Checks the headers of a BMP file held in memory and reads out its size and depth, and for 1-bit
 * pictures also the two colours and the pixel rows. ReadBmp works through the file header, the
 * information header, the colour table and the pixel data in that order, and returns the first
 * error it meets. Each step relies on the bounds proved before it, so the order of the checks
 * matters. Pictures of other depths are checked the same way, but their pixels are not copied.
 */
#include "write/BmpReader.h"

#include <algorithm>
#include <cstddef>

namespace velmora {
namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;
constexpr std::uint64_t kCoreHeaderBytes = 12;
constexpr std::uint64_t kInfoHeaderBytes = 40;

// Compression values of the information header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

// Little-endian fields; callers have checked that they lie inside the file.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    // U16 returns an unsigned 32-bit value, so moving the upper half up by 16 cannot run into a
    // sign bit.
    return U16(b, at) | U16(b, at + 2) << 16;
}

std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at) {
    // Reads the same bits as signed: 0xFFFFFFFF becomes -1, which is how a negative height
    // arrives.
    return static_cast<std::int32_t>(U32(b, at));
}

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
        case 12:   // BITMAPCOREHEADER
        case 40:   // BITMAPINFOHEADER
        case 52:   // with the red, green and blue masks
        case 56:   // and the alpha mask
        case 108:  // BITMAPV4HEADER
        case 124:  // BITMAPV5HEADER
            return true;
        default:
            return false;
    }
}

BmpReadResult Fail(BmpError error) {
    // Only the error is set; the picture stays as default-constructed.
    BmpReadResult result;
    result.error = error;
    return result;
}

}  // namespace

std::string_view BmpErrorName(BmpError error) {
    switch (error) {
        case BmpError::kNone:
            return "none";
        case BmpError::kNotBmp:
            return "not a BMP file";
        case BmpError::kTruncated:
            return "truncated headers";
        case BmpError::kUnsupportedHeader:
            return "unsupported header size";
        case BmpError::kBadPlanes:
            return "planes not 1";
        case BmpError::kBadDimensions:
            return "bad dimensions";
        case BmpError::kBadDepth:
            return "bad bits per pixel";
        case BmpError::kBadCompression:
            return "bad compression";
        case BmpError::kPaletteOutside:
            return "colour table past the end";
        case BmpError::kPixelsOutside:
            return "pixel data outside the file";
    }
    return "unknown";
}

BmpReadResult ReadBmp(std::span<const std::uint8_t> file) {
    const std::uint64_t size = file.size();
    if (size < 2 || file[0] != 'B' || file[1] != 'M') return Fail(BmpError::kNotBmp);
    // The 4 bytes after the file header hold the size of the next header, read below at offset 14,
    // so at least 18 bytes are needed.
    if (size < kFileHeaderBytes + 4) return Fail(BmpError::kTruncated);
    const std::uint32_t pixelOffset = U32(file, 10);
    const std::uint32_t headerBytes = U32(file, 14);
    if (!KnownHeaderSize(headerBytes)) return Fail(BmpError::kUnsupportedHeader);
    // With the size known to be one of the listed ones, this covers every header field read below:
    // the furthest ends at h + 36, inside the smallest header of that branch, 40 bytes.
    if (size < kFileHeaderBytes + headerBytes) return Fail(BmpError::kTruncated);

    const std::size_t h = kFileHeaderBytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    std::uint32_t planes = 0;
    std::uint32_t depth = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t imageBytes = 0;
    std::uint64_t colours = 0;  // entries in the colour table, 0 = as many as the depth needs
    std::uint64_t entryBytes = 4;
    if (headerBytes == kCoreHeaderBytes) {
        // The core header has unsigned 16-bit dimensions and no compression or colour count. Its
        // colour entries take 3 bytes instead of 4, and its rows are bottom-up.
        width = U16(file, h + 4);
        height = U16(file, h + 6);
        planes = U16(file, h + 8);
        depth = U16(file, h + 10);
        entryBytes = 3;
    } else {
        width = I32(file, h + 4);
        height = I32(file, h + 8);
        planes = U16(file, h + 12);
        depth = U16(file, h + 14);
        compression = U32(file, h + 16);
        imageBytes = U32(file, h + 20);
        colours = U32(file, h + 32);
        if (height < 0) {
            topDown = true;
            height = -height;  // 64-bit, so INT32_MIN negates safely
        }
    }

    if (planes != 1) return Fail(BmpError::kBadPlanes);
    // Limiting both sides here bounds the products for stride, pixel bytes and row offsets further
    // down.
    if (width <= 0 || height <= 0 || width > kBmpMaxDimension || height > kBmpMaxDimension) {
        return Fail(BmpError::kBadDimensions);
    }
    switch (depth) {
        case 1:
        case 4:
        case 8:
        case 24:
            break;
        case 16:
        case 32:
            // The core header is accepted with 1, 4, 8 or 24 bits only.
            if (headerBytes == kCoreHeaderBytes) return Fail(BmpError::kBadDepth);
            break;
        default:
            return Fail(BmpError::kBadDepth);
    }
    switch (compression) {
        case kBiRgb:
            break;
        case kBiRle8:
        case kBiRle4:
            // Run-length data is always stored bottom-up and must say how long it is.
            if (depth != (compression == kBiRle8 ? 8u : 4u) || topDown || imageBytes == 0) {
                return Fail(BmpError::kBadCompression);
            }
            break;
        case kBiBitfields:
            if (depth != 16 && depth != 32) return Fail(BmpError::kBadCompression);
            break;
        default:
            return Fail(BmpError::kBadCompression);
    }

    // The three colour masks follow a plain information header; the larger
    // headers hold them inside.
    const std::uint64_t masks =
        compression == kBiBitfields && headerBytes == kInfoHeaderBytes ? 12 : 0;
    // For a 40-byte header with masks this is 14 + 40 + 12 = 66; without them, 54.
    const std::uint64_t tableStart = kFileHeaderBytes + headerBytes + masks;
    if (tableStart > size) return Fail(BmpError::kTruncated);
    if (depth <= 8) {
        const std::uint64_t most = std::uint64_t{1} << depth;
        // Zero asks for the full table, and a larger count is cut to what the depth can index. For
        // 4 bits that is 16 entries, or 64 bytes at 4 each. The cut also keeps the product in the
        // next line small.
        if (colours == 0 || colours > most) colours = most;
        if (tableStart + colours * entryBytes > size) return Fail(BmpError::kPaletteOutside);
    }

    // Rows are padded to a multiple of 4 bytes: 33 pixels of 1 bit give (33 + 31) / 32 * 4 = 8,
    // and 10 pixels of 24 bits give 271 / 32 * 4 = 32.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * depth + 31) / 32 * 4;
    const std::uint64_t pixelBytes = compression == kBiRle8 || compression == kBiRle4
                                         ? imageBytes
                                         : stride * static_cast<std::uint64_t>(height);
    // The offset is compared with size before the subtraction, which is unsigned and would wrap
    // round for an offset past the end. The pixels may not begin inside the headers or masks.
    if (pixelOffset < tableStart || pixelOffset > size || pixelBytes > size - pixelOffset) {
        return Fail(BmpError::kPixelsOutside);
    }

    BmpReadResult result;
    BmpPicture& picture = result.picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.bitsPerPixel = static_cast<int>(depth);
    // Run-length data needs 4 or 8 bits and bit fields need 16 or 32, so a 1-bit picture is
    // uncompressed here and its rows lie stride bytes apart.
    if (depth == 1) {
        // A table may hold a single entry; the second colour then keeps its default.
        for (std::uint64_t i = 0; i < colours && i < 2; ++i) {
            const std::size_t at = static_cast<std::size_t>(tableStart + i * entryBytes);
            // Blue, green, red, as a Windows colour table stores them.
            picture.monoColours[i] = static_cast<std::uint32_t>(file[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(file[at + 1]) << 8 | file[at];
        }
        // The row without its padding: 33 pixels take 5 of the 8 stored bytes. Unused bits in the
        // last byte are copied as they are.
        const std::size_t rowBytes = static_cast<std::size_t>((width + 7) / 8);
        picture.monoRows.resize(rowBytes * static_cast<std::size_t>(height));
        for (std::int64_t row = 0; row < height; ++row) {
            // The rows come out top first whichever way the file stores them: in a bottom-up
            // picture 10 rows high, row 0 is stored row 9.
            const std::int64_t stored = topDown ? row : height - 1 - row;
            const std::uint8_t* from =
                file.data() + pixelOffset + static_cast<std::uint64_t>(stored) * stride;
            std::copy(from, from + rowBytes,
                      picture.monoRows.begin() + static_cast<std::ptrdiff_t>(row * rowBytes));
        }
    }
    return result;
}

}  // namespace velmora
