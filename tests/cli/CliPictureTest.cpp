// velmora-cli convert and show: a picture made into a logo BMP that the
// simulated board receives dot for dot, and the command's refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "NightScene.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Drives velmora-cli as a separate program on pictures drawn at test time and judges it by exit
// status, standard output, standard error and the files it leaves. The fixture's helpers draw a
// picture into the test's directory and return its path, which a test hands to Run with a command.
// The printed art is checked by its shape, and converted files by their bytes or by what the
// simulated board receives. The refusal tests match each status with the words that explain it,
// and check that a refused conversion leaves nothing behind.
class CliPictureTest : public CliFixture {
  protected:
    // Runs velmora-cli to its end: its status, standard output lines and errors.
    int Run(const std::vector<std::string>& args, std::vector<std::string>* out = nullptr,
            std::string* errors = nullptr) {
        StartCli(args);
        const int code = cli.Exit(kStartMs);
        // Output is collected once the program has ended, and even when the caller passes no out.
        // Errors are fetched only on request. Both replace what the caller's variables held, so
        // one variable can serve several runs.
        std::vector<std::string> lines = cli.Rest(1000);
        if (out) *out = lines;
        if (errors) *errors = cli.Errors(1000);
        return code;
    }

    // The bytes of LogoPng's picture.
    std::vector<std::uint8_t> LogoPngBytes() {
        const std::string bytes = ReadFile(LogoPng());
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }

    // The logo of the tests drawn twice as large, as a PNG.
    std::string LogoPng() {
        // Twice 128 x 48, so each dot of the logo becomes a 2 x 2 block: dot (5, 3) fills pixels
        // 10-11 across and 6-7 down. Halving the picture gives back the same dots, which the
        // comparison on the board relies on.
        QImage image(256, 96, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 128; ++x)
                if (LogoDot(x, y)) painter.fillRect(2 * x, 2 * y, 2, 2, Qt::black);
        // Painting has to be finished before the image is saved; the painter is still in scope
        // here.
        painter.end();
        const std::string path = dir / "logo.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    std::string NightPng() {
        const std::string path = dir / "night.png";
        EXPECT_TRUE(NightScene().save(QString::fromStdString(path), "PNG"));
        return path;
    }
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The shape of a printed logo: 48 rows of dots at two to a line make 24 lines, each 128 characters
// wide. Which characters they are is not checked.
bool AllHalfBlockLines(const std::vector<std::string>& lines) {
    if (lines.size() != 24) return false;
    for (const std::string& line : lines) {
        int characters = 0;
        for (unsigned char c : line)
            characters += (c & 0xC0) != 0x80 ? 1 : 0;
        if (characters != 128) return false;
    }
    return true;
}

}  // namespace

TEST_F(CliPictureTest, APngConvertedAndWrittenReachesTheBoardDotForDot) {
    const std::string png = LogoPng();
    const std::string bmp = dir / "converted.bmp";
    std::vector<std::string> art;
    std::string errors;
    ASSERT_EQ(Run({"convert", png, bmp, "--fit"}, &art, &errors), 0) << errors;
    EXPECT_TRUE(AllHalfBlockLines(art));
    // show prints the written file exactly as convert printed the result.
    std::vector<std::string> shown;
    EXPECT_EQ(Run({"show", bmp}, &shown), 0);
    EXPECT_EQ(shown, art);

    const std::string pbm = dir / "board.pbm";
    StartSim("modbus", {"--no-pacing", "--logo-out", pbm});
    std::vector<std::string> args = WriteArgs("modbus", "on");
    // The logo's path is the last of the write arguments, so replacing it sends the converted file
    // instead of the fixture's own logo.
    args.back() = bmp;
    StartCli(args);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
    EXPECT_EQ(cli.Rest(1000), LogoWriteLines());
    // Read only after velmora-cli has exited with success, when the board has received the whole
    // logo.
    ExpectTheBoardShowsTheLogo(pbm);
}

// --auto-options: a dark shaded illustration is dithered and the logo gets
// Otsu's threshold; the first line names the options as they can be given
// again, and given again they write the same file; an option given as well
// wins.
TEST_F(CliPictureTest, AutoOptionsComeFromThePictureAndCanBeGivenAgain) {
    const std::string night = NightPng();
    const std::string chosen = dir / "chosen.bmp";
    std::vector<std::string> out;
    std::string errors;
    ASSERT_EQ(Run({"convert", night, chosen, "--auto-options"}, &out, &errors), 0) << errors;
    ASSERT_FALSE(out.empty());
    const std::string prefix = "options: ";
    const std::string used = "--fit --background white --threshold 128 --dither atkinson";
    EXPECT_EQ(out[0], prefix + used + " (many levels: a photo or a shaded illustration)");
    // The line naming the options comes before the art, so the 24 lines are counted from the
    // second line on.
    EXPECT_TRUE(AllHalfBlockLines({out.begin() + 1, out.end()}));

    const std::string again = dir / "again.bmp";
    std::vector<std::string> args{"convert", night, again};
    // Each option and each value must be an argument of its own, as a shell would split the
    // printed line.
    for (const std::string& word : Words(used))
        args.push_back(word);
    ASSERT_EQ(Run(args, nullptr, &errors), 0) << errors;
    EXPECT_EQ(ReadFile(again), ReadFile(chosen));

    // The given --dither takes the place of the chosen atkinson, while --invert, which was not
    // chosen, is added at the end of the line.
    ASSERT_EQ(Run({"show", night, "--auto-options", "--dither", "bayer", "--invert"}, &out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], prefix + "--fit --background white --threshold 128 --dither bayer --invert" +
                          " (many levels: a photo or a shaded illustration)");

    ASSERT_EQ(Run({"show", LogoPng(), "--auto-options"}, &out), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], prefix + "--fit --background white --threshold auto --dither none" +
                          " (two main levels: a logo, line art or text)");

    // --quiet drops the options line as well as the art.
    EXPECT_EQ(Run({"convert", night, dir / "quiet.bmp", "--auto-options", "--quiet"}, &out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(CliPictureTest, ConvertNeverReplacesAFileWithoutForce) {
    const std::string png = LogoPng();
    const std::string bmp = dir / "kept.bmp";
    ASSERT_TRUE(WriteBytes(bmp, {'k', 'e', 'e', 'p'}));
    std::string errors;
    EXPECT_EQ(Run({"convert", png, bmp}, nullptr, &errors), 73);
    EXPECT_NE(errors.find("--force"), std::string::npos) << errors;
    // The refused run must leave the old contents as they were, not merely fail.
    EXPECT_EQ(ReadFile(bmp), "keep");

    std::vector<std::string> out;
    EXPECT_EQ(Run({"convert", "--force", "--quiet", png, bmp}, &out), 0);
    EXPECT_TRUE(out.empty());
    // A monochrome BMP of 128 x 48: 62 bytes of headers and two-colour palette (14 + 40 + 8), then
    // 48 rows of 128 / 8 = 16 bytes, 768 in all.
    EXPECT_EQ(ReadFile(bmp).size(), 830u);
}

TEST_F(CliPictureTest, BadPicturesAndUsageGetTheirStatusAndNoFile) {
    const std::string garbage = dir / "garbage.png";
    // 500 equal bytes have no PNG signature, so only the name claims a picture.
    ASSERT_TRUE(WriteBytes(garbage, std::vector<std::uint8_t>(500, 0x3C)));
    const std::string png = LogoPng();
    const std::string out = dir / "out.bmp";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"convert", dir / "missing.png", out}, 65, "missing.png"},
        {{"convert", garbage, out}, 65, "garbage.png"},
        {{"show", garbage}, 65, "garbage.png"},
        {{"convert", png}, 64, "convert takes"},
        {{"convert", png, out, "--rotate", "45"}, 64, "--rotate"},
        {{"convert", png, out, "--fit", "--fill"}, 64, "only one"},
        {{"show", png, "--threshold", "300"}, 64, "--threshold"},
        {{"show", png, "--force"}, 64, "--force"},
        // What convert writes is a BMP, whatever the name would have it be.
        {{"convert", png, dir / "out.png"}, 64, "OUT must end in .bmp, not"},
        {{"convert", png, dir / "out"}, 64, "OUT must end in .bmp, not"},
        {{"show", png, "--auto-options=yes"}, 64, "--auto-options takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        std::string errors;
        EXPECT_EQ(Run(c.args, nullptr, &errors), c.status);
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        // The cases share this path, so it is checked after each one; a file left by one case
        // would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The two cases with a wrong ending name files of their own, which the check in the loop does
    // not cover.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    // The case of the extension does not matter.
    EXPECT_EQ(Run({"convert", "--quiet", png, dir / "OUT.BMP"}), 0);
}

// show of a BMP that --logo refuses prints what convert would make of it,
// then says that --logo refuses it and why, with the write's status.
TEST_F(CliPictureTest, ShowOfABitmapThatLogoRefusesSaysSo) {
    const std::string small = dir / "small.bmp";
    // Half the width, with the dots still monochrome, so that the size is the reason for refusal.
    ASSERT_TRUE(WriteBytes(small, BuildBmp(MonoRecipe(LogoDot, 64, 48))));
    BmpRecipe grey = MonoRecipe(LogoDot);
    // The size stays right and only the depth changes, so the refusal is about the colours.
    grey.bitsPerPixel = 8;
    const std::string deep = dir / "grey.bmp";
    ASSERT_TRUE(WriteBytes(deep, BuildBmp(grey)));
    const std::string broken = dir / "broken.bmp";
    // PNG data under a .bmp name: --logo cannot take it as a bitmap, yet show still decodes the
    // picture and draws it.
    ASSERT_TRUE(WriteBytes(broken, LogoPngBytes()));
    struct Case {
        std::string path;
        int status;
        std::string says;
    } cases[] = {
        {small, 10,
         "velmora-cli: --logo would refuse " + small +
             ": 错误: 当前位图格式错误, 位图格式必须是128*48点阵! 请重新选择位图! (64 x 48)\n"},
        {deep, 11,
         "velmora-cli: --logo would refuse " + deep +
             ": 错误: 当前位图格式错误, 位图像素必须为单色! 请重新选择位图!\n"},
        {broken, 65,
         "velmora-cli: --logo would refuse " + broken + ": 错误: 请确认位图文件是否正确!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> art;
        std::string errors;
        EXPECT_EQ(Run({"show", c.path}, &art, &errors), c.status);
        EXPECT_TRUE(AllHalfBlockLines(art));
        // Compared whole, so nothing else may appear on standard error.
        EXPECT_EQ(errors, c.says);
    }
    // A logo --logo takes, and a picture that is no BMP, are only shown.
    EXPECT_EQ(Run({"show", logo}), 0);
    EXPECT_EQ(Run({"show", LogoPng()}), 0);
}

TEST_F(CliPictureTest, HelpNamesTheCommandsAndTheirStatuses) {
    std::vector<std::string> help;
    ASSERT_EQ(Run({"--help"}, &help), 0);
    std::string text;
    for (const std::string& line : help)
        text += line + "\n";
    // Each phrase has to stand within one line of the help: the lines are joined with line breaks,
    // so a phrase wrapped onto the next line would not be found.
    for (const char* part :
         {"velmora-cli convert IN OUT.bmp", "velmora-cli show FILE", "--dither KIND",
          "--auto-options", "65 the picture", "64 usage", "73 OUT exists"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}
