/*
 * Checks how a 768-byte logo is put together from twelve 64-byte blocks, and how the finished
 * frame turns into dots, text and image files. The first tests feed blocks straight in, to pin
 * down which offsets are taken and when the logo counts as complete. The others share a complete
 * frame with three dots at telling places and look for those dots in each output. The frame holds
 * pages of eight dot rows with one byte per column, while the image files hold whole rows, so each
 * writer has to rearrange the bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "sim/LogoAssembler.h"
#include "sim/SimLine.h"

using velmora::sim::LogoAssembler;

namespace {

// Binary mode keeps the image bytes as they are. A file that cannot be opened gives an empty
// string, which then fails the caller's size or content checks.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A frame with three dots set: top-left (byte 0 bit 0), bottom-right (byte
// 767 bit 7) and column 8 of row 9 (page 1, byte 136, bit 1).
class KnownFrame : public ::testing::Test {
  protected:
    // Byte = page * 128 + column, and the bit is the row within the page: byte 767 is 5 * 128 +
    // 127, so bit 7 is row 47. All twelve blocks are put, so the logo is complete before each test
    // begins.
    void SetUp() override {
        std::array<std::uint8_t, 768> frame{};
        frame[0] = 0x01;
        frame[767] = 0x80;
        frame[136] = 0x02;
        for (int offset = 0; offset < 768; offset += 64)
            ASSERT_TRUE(logo.PutBlock(offset, frame.data() + offset));
    }
    LogoAssembler logo;
    velmora::test::TempDir dir;
};

}  // namespace

TEST(LogoAssemblerTest, TakesBlocksOnlyAtBlockBoundariesInsideTheLogo) {
    LogoAssembler logo;
    std::array<std::uint8_t, 64> block{};
    // 1, 63, 65 and 770 are not multiples of 64; -64, 768 and 1024 are, but lie outside the 768
    // bytes.
    for (int offset : {-64, 1, 63, 65, 768, 770, 1024})
        EXPECT_FALSE(logo.PutBlock(offset, block.data())) << offset;
    block.fill(0xA5);
    // 704 is 11 * 64, the last offset with room for a whole block. Byte 703, just before it, must
    // stay untouched.
    EXPECT_TRUE(logo.PutBlock(704, block.data()));
    EXPECT_EQ(logo.Frame()[703], 0x00);
    EXPECT_EQ(logo.Frame()[704], 0xA5);
    EXPECT_EQ(logo.Frame()[767], 0xA5);
}

TEST(LogoAssemblerTest, IsCompleteOnceEveryBlockCameInAnyOrderUntilCleared) {
    LogoAssembler logo;
    std::array<std::uint8_t, 64> block{};
    // Stops at 1, so block 0 stays missing and the logo incomplete, even though 22 blocks have
    // been put by then.
    for (int i = 11; i >= 1; --i) {
        ASSERT_TRUE(logo.PutBlock(i * 64, block.data()));
        ASSERT_TRUE(logo.PutBlock(i * 64, block.data()));  // a repeated block counts once
        EXPECT_FALSE(logo.Complete()) << i;
    }
    ASSERT_TRUE(logo.PutBlock(0, block.data()));
    EXPECT_TRUE(logo.Complete());
    logo.Clear();
    EXPECT_FALSE(logo.Complete());
}

TEST_F(KnownFrame, MapsFrameBitsToDots) {
    EXPECT_TRUE(logo.Complete());
    EXPECT_TRUE(logo.Black(0, 0));
    EXPECT_TRUE(logo.Black(127, 47));
    EXPECT_TRUE(logo.Black(8, 9));
    EXPECT_FALSE(logo.Black(1, 0));
    EXPECT_FALSE(logo.Black(0, 1));
    // The set dot (8, 9) with column and row exchanged, which would read black if the two were
    // mixed up.
    EXPECT_FALSE(logo.Black(9, 8));

    // As velmora-cli show prints it: two dot rows a line.
    const std::string art = logo.TextArt();
    std::istringstream lines(art);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    ASSERT_EQ(rows.size(), 24u);
    const std::string blank(128, ' ');
    EXPECT_EQ(rows[0], "▀" + blank.substr(1));
    EXPECT_EQ(rows[4], blank.substr(0, 8) + "▄" + blank.substr(9));
    EXPECT_EQ(rows[23].substr(0, 127), blank.substr(1));
    EXPECT_EQ(rows[23].substr(127), "▄");
    for (int row : {1, 2, 3, 5, 22})
        EXPECT_EQ(rows[static_cast<std::size_t>(row)], blank) << row;
}

TEST_F(KnownFrame, WritesABinaryPbm) {
    const std::string path = dir / "logo.pbm";
    ASSERT_TRUE(logo.WritePbm(path));
    const std::string pbm = ReadFile(path);
    const std::string header = "P4\n128 48\n";
    ASSERT_EQ(pbm.size(), header.size() + 48 * 16);
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    // A row takes 128 / 8 = 16 bytes, with the leftmost dot in the top bit and black as 1. Column
    // 8 is therefore the top bit of a row's second byte, and column 127 the lowest bit of its
    // last.
    std::string expected(48 * 16, '\0');
    expected[0] = '\x80';             // row 0, column 0
    expected[9 * 16 + 1] = '\x80';    // row 9, column 8
    expected[47 * 16 + 15] = '\x01';  // row 47, column 127
    EXPECT_EQ(pbm.substr(header.size()), expected);
}

TEST_F(KnownFrame, WritesAPlainPbm) {
    const std::string path = dir / "logo.pbm";
    ASSERT_TRUE(logo.WritePbm(path, /*plain=*/true));
    std::istringstream in(ReadFile(path));
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    EXPECT_EQ(magic, "P1");
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 48);
    std::string dots;
    // Reading characters with >> skips white space, so the test does not depend on how the dots
    // are broken into lines.
    for (char c; in >> c;)
        dots.push_back(c);
    ASSERT_EQ(dots.size(), 128u * 48u);
    EXPECT_EQ(dots.find_first_not_of("01"), std::string::npos);
    EXPECT_EQ(dots[0], '1');
    EXPECT_EQ(dots[9 * 128 + 8], '1');
    EXPECT_EQ(dots[47 * 128 + 127], '1');
    EXPECT_EQ(std::count(dots.begin(), dots.end(), '1'), 3);
}

TEST_F(KnownFrame, WritesAOneBitGreyPng) {
    const std::string path = dir / "logo.png";
    ASSERT_TRUE(logo.WritePng(path));
    const std::string png = ReadFile(path);
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, fields 13, CRC 4.
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The length 8 is given because the text holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x30", 8));  // 128 x 48
    EXPECT_EQ(png[24], 1);                                                 // bit depth
    EXPECT_EQ(png[25], 0);                                                 // grey
    // The stored deflate block holds the rows as they are: filter byte, then
    // 16 bytes with white dots as 1-bits.
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Skips the type name (4), the zlib header (2) and the stored block's header (5). Each of the
    // 48 rows then takes 17 bytes, so row 47's last byte is 47 * 17 + 16 = 815.
    const std::string raw = png.substr(idat + 4 + 2 + 5, 48 * 17);
    EXPECT_EQ(raw[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x7F);
    EXPECT_EQ(static_cast<unsigned char>(raw[2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(raw[9 * 17 + 2]), 0x7F);
    EXPECT_EQ(static_cast<unsigned char>(raw[47 * 17 + 16]), 0xFE);
}

TEST_F(KnownFrame, FailsForAFileItCannotWrite) {
    EXPECT_FALSE(logo.WritePbm(dir / "missing/logo.pbm"));
    EXPECT_FALSE(logo.WritePng(dir / "missing/logo.png"));
}
