/*
 * Checks LoadLogo from the path edit to the finished frame in the WriteJob. A test writes a bitmap
 * into a temporary folder, puts its path into the edit and then looks at four things: the return
 * value, the job's rawBits and logo, the message boxes, and the global WriteResult. A good load
 * returns 1 and fills the job; a refused one returns 0 and leaves the frame as it was. Wrong size
 * or depth also sets a result code, whereas a file that cannot be read as a bitmap leaves the code
 * alone.
 */
#include "write/LoadLogo.h"
#include "write/LogoBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "write/MemoryFormSeam.h"
#include "write/WriteControl.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr const char* kCannotLoad = "错误: 请确认位图文件是否正确!";
constexpr const char* kWrongSize =
    "错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!";
constexpr const char* kNotMonochrome =
    "错误: 当前位图格式错误, 位图像素必须为单色!\n请重新选择位图!";

// Stands in for the form and keeps each message box as kind and text. The list grows until it is
// cleared, so a test that loads repeatedly and counts boxes has to empty it between loads.
class RecordingSeam : public MemoryFormSeam {
  public:
    void MessageBox(BoxKind kind, const std::string& text) override {
        boxes.emplace_back(kind, text);
    }
    std::vector<std::pair<BoxKind, std::string>> boxes;
};

class LoadLogoTest : public testing::Test {
  protected:
    // WriteResult is global and outlives the fixture. It is reset on both sides so that a code
    // left by one test cannot reach the next.
    void SetUp() override { WriteResult = kResultNone; }
    void TearDown() override { WriteResult = kResultNone; }

    // Writes the picture to a file, names it in the path edit and loads it.
    int Load(const BmpRecipe& recipe, const std::string& name = "logo.bmp") {
        const std::string path = dir / name;
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns int.
        EXPECT_TRUE(WriteBytes(path, BuildBmp(recipe)));
        ui.SetText(kPathEdit, path);
        return LoadLogo(ui, job);
    }

    // A frame that no test expects, to show that a failed load keeps it.
    void PresetFrame() {
        for (std::size_t i = 0; i < kLogoBytes; ++i) {
            // The values wrap at 256, and the two patterns differ, so a mix-up of the two arrays
            // would show as well.
            job.rawBits[i] = static_cast<std::uint8_t>(i);
            job.logo[i] = static_cast<std::uint8_t>(i * 7);
        }
        rawBefore = job.rawBits;
        logoBefore = job.logo;
    }

    // Needs PresetFrame first. Without it the comparison runs against the all-zero initial values.
    void ExpectFrameKept() {
        EXPECT_EQ(job.rawBits, rawBefore);
        EXPECT_EQ(job.logo, logoBefore);
    }

    TempDir dir;
    RecordingSeam ui;
    WriteJob job;
    RawBits rawBefore{};
    LogoFrame logoBefore{};
};

// The frame expected when the listed bytes hold the listed values and all
// others zero.
LogoFrame FrameWith(std::vector<std::pair<std::size_t, std::uint8_t>> bytes) {
    LogoFrame frame{};
    for (auto [at, value] : bytes)
        frame[at] = value;
    return frame;
}

}  // namespace

// The frame is six pages of 128 bytes, each byte holding eight rows of one column with the top row
// in bit 0. Pixel (x, y) goes to byte y / 8 * 128 + x, bit y % 8. Column 8, row 9 is byte 128 + 8
// = 136, bit 1, value 0x02; the last pixel (127, 47) is byte 5 * 128 + 127 = 767, bit 7.
TEST_F(LoadLogoTest, ConvertsPixelsIntoTheBoardsColumnOrder) {
    struct Case {
        const char* what;
        std::function<bool(int, int)> black;
        LogoFrame expected;
    };
    LogoFrame allBlack;
    allBlack.fill(0xFF);
    const Case cases[] = {
        {"all white", [](int, int) { return false; }, LogoFrame{}},
        {"all black", [](int, int) { return true; }, allBlack},
        {"top left", [](int x, int y) { return x == 0 && y == 0; }, FrameWith({{0, 0x01}})},
        {"bottom right", [](int x, int y) { return x == 127 && y == 47; },
         FrameWith({{767, 0x80}})},
        {"column 8, row 9", [](int x, int y) { return x == 8 && y == 9; },
         FrameWith({{136, 0x02}})},
        {"row 0 of page 5, column 64", [](int x, int y) { return x == 64 && y == 40; },
         FrameWith({{128 * 5 + 64, 0x01}})},
    };
    for (const Case& c : cases) {
        // Both row orders must give the same frame. The job is reused from case to case, so a load
        // also has to clear what the previous one set: after "all black", "top left" must leave a
        // single bit.
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (topDown ? ", top-down" : ", bottom-up"));
            BmpRecipe recipe = MonoRecipe(c.black);
            recipe.topDown = topDown;
            ASSERT_EQ(Load(recipe), 1);
            EXPECT_EQ(job.logo, c.expected);
            EXPECT_TRUE(ui.boxes.empty());
        }
    }
}

TEST_F(LoadLogoTest, KeepsTheFilesRowsInRawBits) {
    ASSERT_EQ(Load(MonoRecipe([](int x, int y) { return x == 9 && y == 2; })), 1);
    // Here a white pixel is a 1 bit and a row takes 16 bytes, the reverse of the frame, where
    // black is 1. The black pixel therefore clears one bit in byte 33 of an otherwise full array.
    RawBits expected;
    expected.fill(0xFF);
    expected[2 * 16 + 1] = 0xFF & ~0x40;  // column 9 is bit 6 of the row's second byte
    EXPECT_EQ(job.rawBits, expected);
}

TEST_F(LoadLogoTest, EveryHeaderKindGivesTheSameFrame) {
    const auto black = [](int x, int y) { return (x + 2 * y) % 7 == 0; };
    ASSERT_EQ(Load(MonoRecipe(black)), 1);
    const LogoFrame reference = job.logo;
    for (const BmpHeaderKind header :
         {BmpHeaderKind::kCore, BmpHeaderKind::kV4, BmpHeaderKind::kV5}) {
        BmpRecipe recipe = MonoRecipe(black);
        recipe.header = header;
        recipe.topDown = header == BmpHeaderKind::kV5;
        // Cleared so that a load which returns 1 without writing the frame cannot pass on the
        // result of the one before.
        job.logo = {};
        ASSERT_EQ(Load(recipe), 1) << static_cast<int>(header);
        EXPECT_EQ(job.logo, reference) << static_cast<int>(header);
    }
}

TEST_F(LoadLogoTest, TheColourTableIsNotLookedAt) {
    // White at index 0: the picture looks inverted but is written by index.
    BmpRecipe recipe = MonoRecipe([](int x, int y) { return x == 0 && y == 0; });
    recipe.palette = {0xFFFFFF, 0x000000};
    ASSERT_EQ(Load(recipe), 1);
    // Going by the displayed colours would give the opposite, a frame full of black with only this
    // pixel white.
    EXPECT_EQ(job.logo, FrameWith({{0, 0x01}}));
}

TEST_F(LoadLogoTest, RefusesWrongSizeBeforeWrongDepth) {
    struct Case {
        int width, height, bitsPerPixel;
        std::int32_t code;
        const char* text;
    };
    // 48 x 128 has as many pixels as 128 x 48, so a check of the data amount alone would let it
    // through; width and height have to be compared separately. 47 rows miss the limit by one.
    const Case cases[] = {
        {48, 128, 1, kResultWrongSize, kWrongSize},
        {128, 47, 1, kResultWrongSize, kWrongSize},
        {128, 48, 4, kResultNotMonochrome, kNotMonochrome},
        {128, 48, 8, kResultNotMonochrome, kNotMonochrome},
        {128, 48, 24, kResultNotMonochrome, kNotMonochrome},
        {48, 128, 8, kResultWrongSize, kWrongSize},  // both wrong: the size is told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.bitsPerPixel);
        PresetFrame();
        // The code and the boxes of the previous case would otherwise satisfy or spoil the checks
        // below.
        WriteResult = kResultNone;
        ui.boxes.clear();
        BmpRecipe recipe = MonoRecipe([](int, int) { return false; }, c.width, c.height);
        recipe.bitsPerPixel = c.bitsPerPixel;
        EXPECT_EQ(Load(recipe), 0);
        EXPECT_EQ(WriteResult.load(), c.code);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].first, BoxKind::Form);
        EXPECT_EQ(ui.boxes[0].second, c.text);
        ExpectFrameKept();
    }
}

TEST_F(LoadLogoTest, AGoodLoadClearsOnlyThePictureCodes) {
    // Fails on purpose to leave a size code behind, which the next good load has to take away.
    EXPECT_EQ(Load(MonoRecipe([](int, int) { return false; }, 48, 128)), 0);
    EXPECT_EQ(WriteResult.load(), kResultWrongSize);
    EXPECT_EQ(Load(MonoRecipe([](int, int) { return true; })), 1);
    EXPECT_EQ(WriteResult.load(), kResultNone);

    // Set by hand, since only the clearing of this code matters here.
    WriteResult = kResultNotMonochrome;
    EXPECT_EQ(Load(MonoRecipe([](int, int) { return true; })), 1);
    EXPECT_EQ(WriteResult.load(), kResultNone);

    // The reason of a failed write is not the picture's to clear.
    WriteResult = kResultRequestFailed;
    EXPECT_EQ(Load(MonoRecipe([](int, int) { return true; })), 1);
    EXPECT_EQ(WriteResult.load(), kResultRequestFailed);
}

TEST_F(LoadLogoTest, AFileThatIsNoBitmapChangesNothing) {
    std::vector<std::uint8_t> truncated = BuildBmp(MonoRecipe([](int, int) { return true; }));
    // One missing byte at the end is enough to make the whole picture unreadable.
    truncated.resize(truncated.size() - 1);
    ASSERT_TRUE(WriteBytes(dir / "truncated.bmp", truncated));
    ASSERT_TRUE(WriteBytes(dir / "text.bmp", {'h', 'e', 'l', 'l', 'o'}));
    ASSERT_TRUE(WriteBytes(dir / "empty.bmp", {}));
    std::filesystem::create_directory(dir / "folder.bmp");

    for (const char* name :
         {"truncated.bmp", "text.bmp", "empty.bmp", "missing.bmp", "folder.bmp"}) {
        SCOPED_TRACE(name);
        PresetFrame();
        // A picture code is set beforehand, so the check below shows that a failed read neither
        // clears it nor puts another in its place.
        WriteResult = kResultWrongSize;
        ui.boxes.clear();
        ui.SetText(kPathEdit, dir / name);
        EXPECT_EQ(LoadLogo(ui, job), 0);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].first, BoxKind::Form);
        EXPECT_EQ(ui.boxes[0].second, kCannotLoad);
        EXPECT_EQ(WriteResult.load(), kResultWrongSize);
        ExpectFrameKept();
    }
}

TEST_F(LoadLogoTest, AnEmptyPathIsSilentlyNoLoad) {
    PresetFrame();
    // An empty edit differs from a path that leads nowhere: "missing.bmp" brings up a message box,
    // while this returns 0 without one.
    ui.SetText(kPathEdit, "");
    EXPECT_EQ(LoadLogo(ui, job), 0);
    EXPECT_TRUE(ui.boxes.empty());
    ExpectFrameKept();
}

TEST_F(LoadLogoTest, LoadsFromAChinesePath) {
    // Goes through Utf8Path because a path built from a plain narrow string is read in the
    // platform's own encoding, which on Windows need not be UTF-8.
    std::filesystem::create_directory(test::Utf8Path(dir / "标志图片"));
    EXPECT_EQ(
        Load(MonoRecipe([](int x, int y) { return x == 0 && y == 0; }), "标志图片/新标志.bmp"), 1);
    EXPECT_EQ(job.logo, FrameWith({{0, 0x01}}));
}

// The record names the logo by its absolute path, whatever the operator
// typed relative to the working directory; the path edit keeps the typing.
TEST_F(LoadLogoTest, ALogoNamedRelativeIsTakenByItsAbsolutePath) {
    ASSERT_TRUE(WriteBytes(dir / "logo.bmp", BuildBmp(MonoRecipe([](int, int) { return false; }))));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    ui.SetText(kPathEdit, "logos/../logo.bmp");
    // Created inside the temporary folder, which is now the working directory. It has to exist
    // before the load, as some systems resolve "logos/.." only through a real folder.
    std::filesystem::create_directory("logos");
    const int loaded = LoadLogo(ui, job);
    // The working directory belongs to the whole process. It is put back before the ASSERT, which
    // would leave the function on failure and let later tests run in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(loaded, 1);
    // The expected path is built on the canonical folder because the temporary path may contain a
    // symbolic link that the working directory no longer shows. "logos/.." must have dropped out
    // of the stored path.
    EXPECT_EQ(job.logoPath, (std::filesystem::canonical(dir.Path()) / "logo.bmp").string());
    EXPECT_EQ(ui.Text(kPathEdit), "logos/../logo.bmp");
}

TEST_F(LoadLogoTest, TheSampleLogoLoads) {
    // The macro has to expand to a string literal, since it is joined to the rest by literal
    // concatenation.
    ui.SetText(kPathEdit, VELMORA_SOURCE_DIR "/resources/sample-logo.bmp");
    ASSERT_EQ(LoadLogo(ui, job), 1);
    EXPECT_TRUE(ui.boxes.empty());
    // An all-white picture would give an all-zero frame, so this asks for at least one black
    // pixel.
    EXPECT_NE(job.logo, LogoFrame{});
}
