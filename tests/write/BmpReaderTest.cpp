/*
 * Checks that ReadBmp accepts the listed mixes of header, depth, compression and row order, and
 * that it refuses damaged files with a definite cause. Good files are built from a BmpRecipe by
 * BuildBmp; bad ones start from such a file and have a single field overwritten or the end cut
 * off. For 1-bit pictures the rows are compared with PatternRows, which computes them from Pattern
 * without going through the file format.
 */
#include "write/BmpReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BmpBuilder.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// An asymmetric pattern, so that a flipped or shifted picture shows.
bool Pattern(int x, int y) {
    // The second condition makes the first three pixels of the top row black, which the formula
    // alone does not. Row 0 starts with black at x = 0, 1, 2 and 5, so its first byte is 0x1B.
    return (x * 7 + y * 3) % 5 == 0 || (y == 0 && x < 3);
}

// The expected 1-bit rows of Pattern, top row first.
std::vector<std::uint8_t> PatternRows(int width, int height) {
    // Rounds up to whole bytes, without the padding to four bytes that rows have inside a BMP
    // file: width 37 gives 5 bytes here and 8 in the file.
    const int rowBytes = (width + 7) / 8;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 9 is mask 0x40 in byte 1. Bits behind the
            // last pixel of a row stay 0, and the comparison with monoRows covers them too.
            if (!Pattern(x, y)) rows[y * rowBytes + x / 8] |= 0x80 >> (x % 8);  // index 1 = white
        }
    }
    return rows;
}

struct Accepted {
    BmpHeaderKind header;
    int bitsPerPixel;
    BmpCompression compression;
    bool topDown;
};

}  // namespace

TEST(BmpReader, TakesEveryHeaderDepthAndRowOrderTheLoaderTakes) {
    using H = BmpHeaderKind;
    using C = BmpCompression;
    // Core headers appear only bottom-up, since their height field has no sign to mark a top-down
    // picture. The run-length cases are bottom-up as well, because ReadBmp refuses them otherwise.
    const Accepted cases[] = {
        {H::kCore, 1, C::kRgb, false},        {H::kCore, 4, C::kRgb, false},
        {H::kCore, 8, C::kRgb, false},        {H::kCore, 24, C::kRgb, false},
        {H::kInfo, 1, C::kRgb, false},        {H::kInfo, 1, C::kRgb, true},
        {H::kInfo, 4, C::kRgb, true},         {H::kInfo, 8, C::kRgb, false},
        {H::kInfo, 16, C::kRgb, false},       {H::kInfo, 16, C::kBitfields, true},
        {H::kInfo, 24, C::kRgb, true},        {H::kInfo, 32, C::kRgb, false},
        {H::kInfo, 32, C::kBitfields, false}, {H::kInfo, 8, C::kRle8, false},
        {H::kInfo, 4, C::kRle4, false},       {H::kV2, 16, C::kBitfields, false},
        {H::kV3, 32, C::kBitfields, true},    {H::kV4, 1, C::kRgb, true},
        {H::kV4, 24, C::kRgb, false},         {H::kV5, 1, C::kRgb, false},
        {H::kV5, 32, C::kBitfields, true},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "header " << static_cast<int>(c.header) << ", " << c.bitsPerPixel
                     << " bpp, compression " << static_cast<int>(c.compression) << ", top-down "
                     << c.topDown);
        // 37 x 11 makes the 1-bit rows end inside a byte and need padding in the file, so a wrong
        // row length shows as shifted rows.
        BmpRecipe recipe = MonoRecipe(Pattern, 37, 11);
        recipe.header = c.header;
        recipe.bitsPerPixel = c.bitsPerPixel;
        recipe.compression = c.compression;
        recipe.topDown = c.topDown;
        const BmpReadResult result = ReadBmp(BuildBmp(recipe));
        // Stops the test here, as the picture's fields say nothing after a failed read.
        ASSERT_TRUE(result.Ok()) << BmpErrorName(result.error);
        EXPECT_EQ(result.picture.width, 37);
        EXPECT_EQ(result.picture.height, 11);
        EXPECT_EQ(result.picture.bitsPerPixel, c.bitsPerPixel);
        // Only 1-bit pictures deliver rows. Other depths are read successfully with size and depth
        // but empty monoRows, so a caller has to look at bitsPerPixel before using them.
        if (c.bitsPerPixel == 1) {
            EXPECT_EQ(result.picture.monoRows, PatternRows(37, 11));
        } else {
            EXPECT_TRUE(result.picture.monoRows.empty());
        }
    }
}

TEST(BmpReader, OversizedColourCountIsHeldToTheDepth) {
    std::vector<std::uint8_t> bytes = BuildBmp(MonoRecipe(Pattern));
    // A 1-bit picture can index two colours, so the count is limited to 2. Taken literally, the
    // table would run far past the end of the file.
    PutLe32(bytes, bmp_offset::kColoursUsed, 0xFFFFFFFF);
    EXPECT_TRUE(ReadBmp(bytes).Ok());
}

TEST(BmpReader, EveryShortenedFileIsRefused) {
    for (const int bpp : {1, 24}) {
        BmpRecipe recipe = MonoRecipe(Pattern);
        recipe.bitsPerPixel = bpp;
        const std::vector<std::uint8_t> bytes = BuildBmp(recipe);
        // Runs from the empty file to one missing just its last byte, so the cut falls into the
        // headers and the pixel data in turn. Only the refusal is checked, because the cause
        // depends on where the cut falls.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(bytes.begin(),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(ReadBmp(cut).Ok()) << bpp << " bpp cut to " << n << " bytes";
        }
    }
}

TEST(BmpReader, RefusesMalformedHeadersWithTheirCause) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        int bytes;  // 2 or 4
        BmpError expected;
    };
    namespace o = bmp_offset;
    // Negative values are written as their 32-bit pattern. A negative height is legal and means
    // top-down, so -65535 fails only for lack of pixel data, while INT32_MIN has no positive
    // counterpart and is a bad dimension. Pixel offset 63 is one past the regular 14 + 40 + 2 * 4
    // = 62, which pushes the last pixel byte out of the file.
    const Case cases[] = {
        {"magic", o::kMagic, 'B' | 'A' << 8, 2, BmpError::kNotBmp},
        {"header size 64", o::kHeaderSize, 64, 4, BmpError::kUnsupportedHeader},
        {"header size past the end", o::kHeaderSize, 0x7FFFFFFF, 4, BmpError::kUnsupportedHeader},
        {"planes 2", o::kPlanes, 2, 2, BmpError::kBadPlanes},
        {"planes 0", o::kPlanes, 0, 2, BmpError::kBadPlanes},
        {"width 0", o::kWidth, 0, 4, BmpError::kBadDimensions},
        {"width negative", o::kWidth, static_cast<std::uint32_t>(-128), 4,
         BmpError::kBadDimensions},
        {"height 0", o::kHeight, 0, 4, BmpError::kBadDimensions},
        {"height INT32_MIN", o::kHeight, 0x80000000u, 4, BmpError::kBadDimensions},
        {"width 2^31-1", o::kWidth, 0x7FFFFFFF, 4, BmpError::kBadDimensions},
        {"width 65535 past the data", o::kWidth, 65535, 4, BmpError::kPixelsOutside},
        {"height -65535 past the data", o::kHeight, static_cast<std::uint32_t>(-65535), 4,
         BmpError::kPixelsOutside},
        {"bits per pixel 0", o::kBitsPerPixel, 0, 2, BmpError::kBadDepth},
        {"bits per pixel 2", o::kBitsPerPixel, 2, 2, BmpError::kBadDepth},
        {"bits per pixel 64", o::kBitsPerPixel, 64, 2, BmpError::kBadDepth},
        {"RLE8 at 1 bpp", o::kCompression, 1, 4, BmpError::kBadCompression},
        {"bit fields at 1 bpp", o::kCompression, 3, 4, BmpError::kBadCompression},
        {"JPEG", o::kCompression, 4, 4, BmpError::kBadCompression},
        {"PNG", o::kCompression, 5, 4, BmpError::kBadCompression},
        {"pixels past the end", o::kPixelOffset, 63, 4, BmpError::kPixelsOutside},
        {"pixel offset huge", o::kPixelOffset, 0xFFFFFFFF, 4, BmpError::kPixelsOutside},
        {"pixels inside the header", o::kPixelOffset, 20, 4, BmpError::kPixelsOutside},
    };
    const std::vector<std::uint8_t> good = BuildBmp(MonoRecipe(Pattern));
    // The unchanged file must be readable, otherwise a refusal below would not be due to the
    // changed field.
    ASSERT_TRUE(ReadBmp(good).Ok());
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        // The width matters: planes, depth and compression lie next to each other, so four bytes
        // written to a two-byte field would change its neighbour too and could bring up another
        // cause.
        if (c.bytes == 2) {
            PutLe16(bytes, c.at, c.value);
        } else {
            PutLe32(bytes, c.at, c.value);
        }
        EXPECT_EQ(ReadBmp(bytes).error, c.expected)
            << c.what << ": " << BmpErrorName(ReadBmp(bytes).error);
    }
}

TEST(BmpReader, RefusesTablesAndRunsThatDoNotFit) {
    // An 8-bit header whose 256-entry table the file does not hold.
    std::vector<std::uint8_t> bytes = BuildBmp(MonoRecipe(Pattern, 4, 1));
    // Raises the depth without adding table entries. 256 entries of 4 bytes would end at 54 + 1024
    // = 1078, far beyond this file with its single four-byte row.
    PutLe16(bytes, bmp_offset::kBitsPerPixel, 8);
    EXPECT_EQ(ReadBmp(bytes).error, BmpError::kPaletteOutside);

    BmpRecipe rle = MonoRecipe(Pattern, 16, 4);
    rle.bitsPerPixel = 8;
    rle.compression = BmpCompression::kRle8;
    std::vector<std::uint8_t> runs = BuildBmp(rle);
    ASSERT_TRUE(ReadBmp(runs).Ok());
    std::vector<std::uint8_t> longer = runs;
    // Added to the pixel offset in 32 bits, this size would wrap round to a small number and seem
    // to fit.
    PutLe32(longer, bmp_offset::kImageSize, 0xFFFFFFF0);
    EXPECT_EQ(ReadBmp(longer).error, BmpError::kPixelsOutside);
    std::vector<std::uint8_t> unsized = runs;
    // The length of run-length data does not follow from width and height, so a size of 0, usual
    // for plain rows, is refused here.
    PutLe32(unsized, bmp_offset::kImageSize, 0);
    EXPECT_EQ(ReadBmp(unsized).error, BmpError::kBadCompression);
    std::vector<std::uint8_t> topDown = runs;
    // The same four rows, but marked top-down by the sign, which run-length data does not allow.
    PutLe32(topDown, bmp_offset::kHeight, static_cast<std::uint32_t>(-4));
    EXPECT_EQ(ReadBmp(topDown).error, BmpError::kBadCompression);

    // Bit fields after a 40-byte header need their 12 bytes of masks.
    BmpRecipe fields = MonoRecipe(Pattern, 1, 1);
    fields.bitsPerPixel = 32;
    fields.compression = BmpCompression::kBitfields;
    std::vector<std::uint8_t> masks = BuildBmp(fields);
    // Leaves 8 of the 12 mask bytes, so the third mask is gone.
    masks.resize(14 + 40 + 8);
    EXPECT_FALSE(ReadBmp(masks).Ok());
}
