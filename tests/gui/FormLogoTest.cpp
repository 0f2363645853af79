// What a write sends is what the window shows. Every way of naming a logo
// (a choice that passes, a choice refused for its size, its depth or its
// bytes, a saved path that fails at start-up, a path typed into the edit, a
// file changed on disk after it was chosen) ends, for "单次写入" and for
// "自动写入" alike, either in a write of exactly the picture that the preview
// shows and the path edit names, or in a refusal that sends nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <array>
#include <string>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ModalWatch.h"
#include "ModbusBoardOnCom1.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "form/CTolvaneView.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "write/StatusPanel.h"

namespace velmora {
namespace {

constexpr int kLong = 20000;  // ms; generous, a write takes about a second
using test::Frame;

// A 128 x 48 logo whose black dots follow seed, so that two logos differ
// everywhere.
QImage Pattern(int seed) {
    QImage picture(128, 48, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 128; ++x)
            if ((x * 7 + y * 13 + seed) % 11 == 0) picture.setPixel(x, y, 0);
    return picture;
}

// The frame a board must receive for a picture whose dark dots are black:
// pages of eight rows, one byte a column, the top row in bit 0. The picture
// may be the preview, the logo enlarged: each dot is then read at the middle
// of the pixels it was stretched over.
Frame FrameOf(const QImage& picture) {
    Frame frame{};
    const auto at = [](int dot, int dots, int pixels) {
        return (2 * dot + 1) * pixels / (2 * dots);
    };
    for (int page = 0; page < 6; ++page)
        for (int x = 0; x < 128; ++x)
            for (int k = 0; k < 8; ++k) {
                const QRgb pixel = picture.pixel(at(x, 128, picture.width()),
                                                 at(8 * page + k, 48, picture.height()));
                if (qGray(pixel) < 128) frame[128 * page + x] |= std::uint8_t(1u << k);
            }
    return frame;
}

enum class Way {
    kChosen,           // the dialog's file passes
    kChosenWrongSize,  // a good logo, then a 64 x 48 one
    kChosenNotMono,    // a good logo, then an 8-bit one
    kChosenGarbage,    // a good logo, then a file that is no bitmap
    kSavedFailing,     // config.ini names a 64 x 48 picture at start-up
    kTyped,            // a good logo, then another good one typed into the edit
    kChangedOnDisk,    // a good logo, whose file is then overwritten
};

enum class Command { kSingle, kAutomatic };

struct Case {
    const char* name;
    Way way;
    // The refusals' texts, single then automatic; none where the write goes.
    const char* singleRefusal;
    const char* automaticRefusal;
};

constexpr const char* kWrongSizeBox =
    "错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!";
constexpr const char* kNotMonoBox = "错误: 当前位图格式错误, 位图像素必须为单色!\n请重新选择位图!";
constexpr const char* kCannotLoad = "错误: 请确认位图文件是否正确!";

const Case kCases[] = {
    {"Chosen", Way::kChosen, nullptr, nullptr},
    {"ChosenWrongSize", Way::kChosenWrongSize, kWrongSizeBox,
     "错误: 当前位图格式错误, 位图格式必须是128*48点阵!"},
    {"ChosenNotMono", Way::kChosenNotMono, kNotMonoBox,
     "错误: 当前位图格式错误, 位图像素必须为单色!"},
    {"ChosenGarbage", Way::kChosenGarbage, kCannotLoad, kCannotLoad},
    {"SavedFailing", Way::kSavedFailing, kWrongSizeBox,
     "错误: 当前位图格式错误, 位图格式必须是128*48点阵!"},
    {"Typed", Way::kTyped, nullptr, nullptr},
    {"ChangedOnDisk", Way::kChangedOnDisk, nullptr, nullptr},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(Command command, std::ostream* out) {
    *out << (command == Command::kSingle ? "single" : "automatic");
}

class FormLogoTest : public ::testing::TestWithParam<std::tuple<Case, Command>> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Pattern(1).save(Path("first.bmp"), "BMP"));
        ASSERT_TRUE(Pattern(2).save(Path("second.bmp"), "BMP"));
        ASSERT_TRUE(test::SaveLogo(Path("narrow.bmp").toStdString(), 64, 48));
        ASSERT_TRUE(test::SaveLogo(Path("grey.bmp").toStdString(), 128, 48, true));
        QFile garbage(Path("garbage.bmp"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("BM this is no bitmap at all");
        garbage.close();

        ASSERT_TRUE(board.Start(dir.Path()));
    }

    void TearDown() override {
        form.reset();
        board.Stop();
    }

    QString Path(const char* name) const { return QString::fromStdString(dir / name); }

    void StartForm() {
        form = std::make_unique<test::FormUnderTest>(dir.Path());
        view = form->view;
        ASSERT_TRUE(form->WaitStarted());
        ASSERT_EQ(form->Get<QComboBox>(kComBox)->count(), 1);
        ASSERT_TRUE(form->PickFirstPort());
    }

    void Choose(const QString& path) {
        view->SetFileChooser([path] { return path; });
        QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    }

    QLineEdit* PathEdit() const { return static_cast<QLineEdit*>(view->Control(kPathEdit)); }
    QLabel* Preview() const { return static_cast<QLabel*>(view->Control(kLogoPreview)); }
    int Logos() { return board.Logos(); }
    bool Idle() const {
        return view->Control(kSingleWriteButton)->isEnabled() &&
               !view->Control(kStopButton)->isEnabled();
    }

    QApplication& app = test::GuiApp();  // before the watch's timer
    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    test::ModalWatch boxes;
    test::ModbusBoardOnCom1 board;

    std::unique_ptr<test::FormUnderTest> form;
    CTolvaneView* view = nullptr;
};

TEST_P(FormLogoTest, WritesWhatThePreviewShowsOrRefuses) {
    const auto& [c, command] = GetParam();
    if (c.way == Way::kSavedFailing) {
        ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", dir / "config.ini",
                                     Path("narrow.bmp").toStdString()));
    }
    StartForm();
    if (c.way != Way::kSavedFailing) Choose(Path("first.bmp"));

    QString named = Path("first.bmp");
    QImage expected = Pattern(1);
    switch (c.way) {
        case Way::kChosen:
            break;
        case Way::kChosenWrongSize:
            named = Path("narrow.bmp");
            break;
        case Way::kChosenNotMono:
            named = Path("grey.bmp");
            break;
        case Way::kChosenGarbage:
            named = Path("garbage.bmp");
            break;
        case Way::kSavedFailing:
            named = Path("narrow.bmp");
            break;
        case Way::kTyped:
            named = Path("second.bmp");
            expected = Pattern(2);
            PathEdit()->setFocus();
            PathEdit()->selectAll();
            QTest::keyClicks(PathEdit(), named);
            // The preview belongs to the file last taken; the edit names another.
            EXPECT_FALSE(Preview()->isVisible());
            break;
        case Way::kChangedOnDisk:
            expected = Pattern(3);
            ASSERT_TRUE(expected.save(named, "BMP"));
            break;
    }
    if (named != Path("first.bmp") && c.way != Way::kTyped) Choose(named);
    if (c.way == Way::kSavedFailing) {
        // Start-up told of the failure and showed no picture (the choice of
        // the same file then tells it again and offers "转换图片").
        ASSERT_FALSE(boxes.All().empty());
        EXPECT_EQ(boxes.All().front().text, QString::fromUtf8(kWrongSizeBox));
    }
    ASSERT_EQ(PathEdit()->text(), named);
    // config.ini keeps the file last confirmed in the dialog, whether or not
    // it passed its checks (the next start then tells of the same failure);
    // a path typed into the edit is not kept.
    EXPECT_EQ(ReadConfigValue("BMP_FILE", "PATH", dir / "config.ini"),
              (c.way == Way::kTyped ? Path("first.bmp") : named).toStdString());
    boxes.Clear();

    QTest::mouseClick(
        view->Control(command == Command::kSingle ? kSingleWriteButton : kAutoWriteButton),
        Qt::LeftButton);

    const char* refusal = command == Command::kSingle ? c.singleRefusal : c.automaticRefusal;
    if (refusal != nullptr) {
        ASSERT_EQ(boxes.All().size(), 1u);
        EXPECT_EQ(boxes.All()[0].text, QString::fromUtf8(refusal));
        EXPECT_FALSE(Preview()->isVisible());
        EXPECT_TRUE(Idle());
        // Nothing went out: give a worker, had one started, time to send.
        QTest::qWait(500);
        EXPECT_TRUE(board.Line().ReceivedBytes().empty());
        EXPECT_EQ(Logos(), 0);
        EXPECT_NE(view->Banner()->text(), QString::fromUtf8(kTextSucceeded));
        return;
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 1; }, kLong));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->Banner()->text() == QString::fromUtf8(kTextSucceeded); }, kLong));
    EXPECT_TRUE(boxes.All().empty());
    EXPECT_EQ(board.LastLogo(), FrameOf(expected));
    ASSERT_TRUE(Preview()->isVisible());
    EXPECT_EQ(FrameOf(Preview()->pixmap().toImage()), FrameOf(expected));
    EXPECT_EQ(PathEdit()->text(), named);

    if (command == Command::kAutomatic) {
        board.Line().SetBoardPresent(false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return view->Banner()->text() == QString::fromUtf8(kTextInsertBoard) &&
                       view->Control(kStopButton)->isEnabled();
            },
            kLong));
        QTest::mouseClick(view->Control(kStopButton), Qt::LeftButton);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Idle() && !AnyWriterRunning(); }, kLong));
    EXPECT_EQ(Logos(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryWayToNameALogo, FormLogoTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Command::kSingle,
                                                              Command::kAutomatic)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Command::kSingle ? "Single"
                                                                                 : "Automatic");
                         });

}  // namespace
}  // namespace velmora
