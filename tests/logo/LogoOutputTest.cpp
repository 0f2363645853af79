#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "LogoPictures.h"
#include "logo/ConvertOptionsText.h"
#include "logo/ConvertPicture.h"
#include "logo/HalfBlockArt.h"
#include "logo/LogoBmp.h"
#include "write/BmpReader.h"
#include "write/LogoBitmap.h"

using namespace velmora;
using namespace velmora::logo;
using namespace velmora::test;

namespace {

// The frame the logo loader makes of a file's bytes.
LogoFrame LoadedFrame(const std::vector<std::uint8_t>& file) {
    const BmpReadResult read = ReadBmp(file);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.picture.bitsPerPixel, 1);
    RawBits bits{};
    std::copy(read.picture.monoRows.begin(), read.picture.monoRows.end(), bits.begin());
    return LogoFrameOf(bits);
}

bool Asymmetric(int x, int y) {
    return (x * 3 + y * y) % 7 == 0 || (x < 5 && y < 2);
}

TEST(LogoBmpTest, ValidLogoFilesComeBackAsTheSameFrameInEveryScaling) {
    struct Case {
        const char* name;
        bool topDown;
        std::vector<std::uint32_t> palette;
    } cases[] = {
        {"bottom-up", false, {}},
        {"top-down", true, {}},
        {"white at index 0", false, {0xFFFFFF, 0x000000}},
        {"top-down, white at index 0", true, {0xFFFFFF, 0x000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe recipe = MonoRecipe(Asymmetric);
        recipe.topDown = c.topDown;
        recipe.palette = c.palette;
        const std::vector<std::uint8_t> file = BuildBmp(recipe);
        const LogoFrame loaded = LoadedFrame(file);
        const RgbaPicture picture = MonoBmpPicture(ReadBmp(file).picture);
        for (Scaling scaling : {Scaling::kAuto, Scaling::kFit, Scaling::kFill, Scaling::kStretch,
                                Scaling::kOriginal}) {
            ConvertOptions options;
            options.scaling = scaling;
            options.threshold = 128;
            EXPECT_EQ(ConvertPicture(picture, options).frame, loaded) << ScalingName(scaling);
        }
    }
}

TEST(LogoBmpTest, TheFileWrittenIsTheLoadersNativeFormAndHoldsTheBits) {
    const ConvertedLogo logo =
        ConvertPicture(BlackWhitePicture(128, 48, Asymmetric), ConvertOptions{});
    const std::vector<std::uint8_t> file = LogoBmpBytes(logo.bits);
    ASSERT_EQ(file.size(), 830u);
    auto le32 = [&](std::size_t at) {
        return static_cast<std::int64_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                         static_cast<std::uint32_t>(file[at + 3]) << 24);
    };
    EXPECT_EQ(le32(bmp_offset::kFileSize), 830);
    EXPECT_EQ(le32(bmp_offset::kHeaderSize), 40);
    EXPECT_EQ(le32(bmp_offset::kWidth), 128);
    EXPECT_EQ(le32(bmp_offset::kHeight), 48);  // positive: bottom-up
    EXPECT_EQ(file[bmp_offset::kBitsPerPixel], 1);
    // Colour table: black, then white (blue, green, red, 0).
    EXPECT_EQ(le32(54), 0x000000);
    EXPECT_EQ(le32(58), 0xFFFFFF);
    // The last row of the file is the top row of the picture.
    EXPECT_EQ(file[830 - 16], logo.bits[0]);
    EXPECT_EQ(LoadedFrame(file), logo.frame);
    EXPECT_EQ(logo.frame, LogoFrameOf(logo.bits));
}

TEST(HalfBlockArtTest, TwoDotRowsMakeOneLineOfHalfBlocks) {
    // Top-left dot, the dot below the next column's, both in the third.
    const RgbaPicture picture = BlackWhitePicture(128, 48, [](int x, int y) {
        return (x == 0 && y == 0) || (x == 1 && y == 1) || (x == 2 && y < 2) ||
               (x == 127 && y == 47);
    });
    const std::string art = HalfBlockArt(ConvertPicture(picture, ConvertOptions{}).frame);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < art.size();) {
        const std::size_t end = art.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(art.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 24u);
    const std::string blank(128, ' ');
    EXPECT_EQ(lines[0], "▀▄█" + blank.substr(3));
    EXPECT_EQ(lines[23].substr(0, 127), blank.substr(1));
    EXPECT_EQ(lines[23].substr(127), "▄");
    for (std::size_t i = 1; i < 23; ++i)
        EXPECT_EQ(lines[i], blank);
}

TEST(ConvertOptionsTextTest, EveryNameReadsBackAndNothingElseIsTaken) {
    for (Scaling s :
         {Scaling::kAuto, Scaling::kFit, Scaling::kFill, Scaling::kStretch, Scaling::kOriginal})
        EXPECT_EQ(ParseScaling(ScalingName(s)), s);
    for (Dither d : {Dither::kNone, Dither::kFloydSteinberg, Dither::kAtkinson, Dither::kBayer})
        EXPECT_EQ(ParseDither(DitherName(d)), d);
    for (Background b : {Background::kWhite, Background::kBlack})
        EXPECT_EQ(ParseBackground(BackgroundName(b)), b);
    for (int r : {0, 90, 180, 270})
        EXPECT_EQ(ParseRotation(RotationText(r)), r);
    for (bool f : {false, true})
        EXPECT_EQ(ParseFlag(FlagText(f)), f);

    std::optional<int> threshold = 5;
    EXPECT_TRUE(ParseThreshold("auto", threshold));
    EXPECT_EQ(threshold, std::nullopt);
    EXPECT_EQ(ThresholdText(threshold), "auto");
    EXPECT_TRUE(ParseThreshold("255", threshold));
    EXPECT_EQ(threshold, 255);
    for (const char* bad : {"", "256", "-1", "12x", " 12", "Auto"}) {
        EXPECT_FALSE(ParseThreshold(bad, threshold)) << bad;
        EXPECT_EQ(threshold, 255);
    }
    for (const char* bad : {"45", "360", "-90", "ninety", ""})
        EXPECT_FALSE(ParseRotation(bad)) << bad;
    EXPECT_FALSE(ParseScaling("Fit"));
    EXPECT_FALSE(ParseDither("floyd"));
    EXPECT_FALSE(ParseBackground("grey"));
    EXPECT_FALSE(ParseFlag("2"));
}

}  // namespace
