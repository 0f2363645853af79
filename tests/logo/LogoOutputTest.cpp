/*
 * Checks the text and file forms that go in and out of logo conversion, comparing independent
 * routes to the same result instead of stored images. For bitmaps, the loader's route (read the
 * file, copy its raw bits, make a frame) is set against the converter's route (picture, options,
 * converted logo). Converted frames are also rendered as half-block text and compared line by
 * line. The option tests send values out as text and back through the parsers, for both the config
 * and command-line spellings, then check that refused input leaves the previous value alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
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
    // Expectations are used here because gtest's ASSERT macros need a function returning void; a
    // failed read is therefore recorded and the copy below still runs.
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.picture.bitsPerPixel, 1);
    RawBits bits{};
    std::copy(read.picture.monoRows.begin(), read.picture.monoRows.end(), bits.begin());
    return LogoFrameOf(bits);
}

// Dots placed so that a flipped or turned result differs. (0, 0) is a dot, while (127, 0) gives
// 381 % 7 = 3 and (0, 47) gives 2209 % 7 = 4, both blank. The 5 x 2 block also exposes a half
// turn: (1, 0) is a dot, but its counterpart (126, 47) gives 2587 % 7 = 4, blank.
bool Asymmetric(int x, int y) {
    return (x * 3 + y * y) % 7 == 0 || (x < 5 && y < 2);
}

TEST(LogoBmpTest, ValidLogoFilesComeBackAsTheSameFrameInEveryScaling) {
    // The cases cross two storage choices, row order and palette order. With white at index 0 the
    // meaning of each stored bit is swapped, so the palette has to be consulted to tell dots from
    // blanks.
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
        // The scaling must make no difference for such a file: each mode has to reproduce the
        // loader's frame dot for dot.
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
    // 14 bytes of file header, 40 of info header, two palette entries of 4 and 48 rows of 16 make
    // 830. This is an assertion because the indexed reads below rely on the size.
    ASSERT_EQ(file.size(), 830u);
    // The top byte is made unsigned before its shift, so a set high bit does not land in an int's
    // sign. Bytes 3E 03 00 00 give 62 + 768 = 830; a height of -48 would read as 4294967248 and
    // fail the comparison with 48.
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
    // Closes the circle: the written file, the raw bits and the frame must all describe the same
    // dots.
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
        // Each line, the last included, must end in a newline. Stopping here matters: npos + 1
        // wraps to 0, which would restart the loop without end.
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

    // Starts with a number so that "auto" has to clear it. Success is reported separately because
    // an empty threshold is itself a valid value.
    std::optional<int> threshold = 5;
    EXPECT_TRUE(ParseThreshold("auto", threshold));
    EXPECT_EQ(threshold, std::nullopt);
    EXPECT_EQ(ThresholdText(threshold), "auto");
    EXPECT_TRUE(ParseThreshold("255", threshold));
    EXPECT_EQ(threshold, 255);
    // Just outside 0-255, or not wholly a number: each is refused, and the 255 parsed above must
    // survive.
    for (const char* bad : {"", "256", "-1", "12x", " 12", "Auto"}) {
        EXPECT_FALSE(ParseThreshold(bad, threshold)) << bad;
        EXPECT_EQ(threshold, 255);
    }
    // Angles are not normalised: 360 is not taken as 0, nor -90 as 270.
    for (const char* bad : {"45", "360", "-90", "ninety", ""})
        EXPECT_FALSE(ParseRotation(bad)) << bad;
    EXPECT_FALSE(ParseScaling("Fit"));
    EXPECT_FALSE(ParseDither("floyd"));
    EXPECT_FALSE(ParseBackground("grey"));
    EXPECT_FALSE(ParseFlag("2"));
}

// Every value of every option, spelt as config.ini keeps it and as the
// command-line argument that "options: ..." prints, reads back as itself.
TEST(ConvertOptionsTextTest, EveryValueReadsBackFromConfigIniAndFromTheCommandLine) {
    std::vector<ConvertOptions> samples(1);
    // Each sample starts from the defaults and applies one change, so a failure points at the
    // option concerned. The first sample is the defaults themselves.
    const auto sample = [&](auto change) {
        ConvertOptions options;
        change(options);
        samples.push_back(options);
    };
    for (const auto& c : kScalingChoices)
        sample([&](ConvertOptions& o) { o.scaling = c.value; });
    for (const auto& c : kBackgroundChoices)
        sample([&](ConvertOptions& o) { o.background = c.value; });
    for (const auto& c : kDitherChoices)
        sample([&](ConvertOptions& o) { o.dither = c.value; });
    for (const auto& c : kRotationChoices)
        sample([&](ConvertOptions& o) { o.rotation = c.value; });
    for (const std::optional<int> t :
         {std::optional<int>(), std::optional<int>(0), std::optional<int>(255)})
        sample([&](ConvertOptions& o) { o.threshold = t; });
    sample([](ConvertOptions& o) { o.invert = o.mirrorHorizontal = o.mirrorVertical = true; });
    // Vertical mirroring alone shows that the two directions, which share one flag, are not
    // confused.
    sample([](ConvertOptions& o) { o.mirrorVertical = true; });

    for (const ConvertOptions& options : samples) {
        ConvertOptions fromConfig;
        ConvertOptions fromArguments;
        std::string arguments;
        for (const ConvertOptionText& text : kConvertOptionTexts) {
            EXPECT_TRUE(
                SetOptionValue(text.option, OptionValueText(text.option, options), fromConfig));
            const std::string argument = ConvertArgument(text.option, options);
            arguments += argument + " ";
            // An option may need no argument; fromArguments then keeps its default, and the final
            // comparison catches one left out wrongly.
            if (argument.empty()) continue;
            // "--rotate 90" splits into "--rotate" and "90". Without a space, npos makes the first
            // substr take the whole argument, and the value is empty.
            const std::size_t space = argument.find(' ');
            const std::string value = space == std::string::npos ? "" : argument.substr(space + 1);
            EXPECT_EQ(TakeConvertFlag(argument.substr(0, space), value, fromArguments),
                      std::nullopt)
                << argument;
        }
        EXPECT_EQ(fromConfig, options) << arguments;
        EXPECT_EQ(fromArguments, options) << arguments;
    }
}

// Each flag is one; each value of an option is named where its flag is
// described, and a value it does not take is refused, saying which it does.
TEST(ConvertOptionsTextTest, TheFlagsNameTheirValuesAndRefuseOthers) {
    const std::vector<ConvertFlag> flags = ConvertFlags();
    std::set<std::string> names;
    for (const ConvertFlag& flag : flags)
        EXPECT_TRUE(names.insert(flag.name).second) << flag.name;
    std::set<std::string_view> keys;
    for (const ConvertOptionText& text : kConvertOptionTexts)
        EXPECT_TRUE(keys.insert(text.configKey).second) << text.configKey;
    // An unknown flag yields an empty string, so the searches below fail as expectations instead
    // of dereferencing the end iterator.
    const auto described = [&](const char* name) {
        const auto flag = std::find_if(flags.begin(), flags.end(),
                                       [&](const ConvertFlag& f) { return f.name == name; });
        return flag == flags.end() ? std::string()
                                   : flag->placeholder + " " + std::string(flag->help);
    };
    for (const auto& c : kBackgroundChoices)
        EXPECT_NE(described("--background").find(c.name), std::string::npos) << c.name;
    for (const auto& c : kDitherChoices)
        EXPECT_NE(described("--dither").find(c.name), std::string::npos) << c.name;
    for (const auto& c : kRotationChoices)
        EXPECT_NE(described("--rotate").find(c.name), std::string::npos) << c.name;
    EXPECT_NE(described("--threshold").find(kAutoThreshold.name), std::string::npos);
    // A scaling with help text must have its own flag; one with empty help must have none.
    for (const auto& c : kScalingChoices)
        EXPECT_EQ(names.count("--" + std::string(c.name)), c.help.empty() ? 0u : 1u) << c.name;

    struct Case {
        const char* flag;
        const char* value;
        const char* says;
    } cases[] = {
        {"--rotate", "45", "--rotate takes 0, 90, 180 or 270"},
        {"--mirror", "x", "--mirror takes h or v"},
        {"--threshold", "", "--threshold takes 0-255 or auto"},
        {"--background", "grey", "--background takes white or black"},
        {"--dither", "floyd", "--dither takes none, floyd-steinberg, atkinson or bayer"},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        EXPECT_EQ(TakeConvertFlag(c.flag, c.value, options), c.says);
        // A refusal must leave the options untouched as well as return the message.
        EXPECT_EQ(options, ConvertOptions{});
    }
}

}  // namespace
