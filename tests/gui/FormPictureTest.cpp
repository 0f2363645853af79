// A picture that is not a logo bitmap, chosen with "选择位图", goes through
// "转换图片": the operator moves its controls with the keyboard and the
// mouse, 确定 saves NAME-logo.bmp beside the picture and takes it as the logo
// (path edit, config.ini, preview), and a single write sends exactly the
// dialog's result to the board. 取消, a refused replacement, a picture that
// cannot be read and a valid logo bitmap each leave the form as it was or
// take the bitmap as ever.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <bit>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ModalHandler.h"
#include "ModbusBoardOnCom1.h"
#include "NightScene.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "form/CTolvaneView.h"
#include "form/ConvertPictureDialog.h"
#include "logo/LogoBmp.h"
#include "platform/Files.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "write/StatusPanel.h"

namespace velmora {
namespace {

constexpr int kLong = 20000;  // ms; generous, a write takes about a second
using logo::Dither;
using test::Frame;
using test::ModalHandler;

// A 160 x 90 picture, too big for the board, so it is fitted: a white field
// with a black bar across its upper half and a half-transparent grey square.
QImage Photo() {
    QImage picture(160, 90, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(10, 10, 140, 25, Qt::black);
    painter.fillRect(60, 45, 40, 40, QColor(0, 0, 0, 128));
    return picture;
}

class FormPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Photo().save(Path("photo.png"), "PNG"));
        ASSERT_TRUE(test::SaveLogo(Path("narrow.bmp").toStdString(), 64, 48));
        ASSERT_TRUE(test::SaveLogo(Path("logo.bmp").toStdString()));
        QFile garbage(Path("garbage.png"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("\x89PNG\r\n\x1a\n but nothing after");
        garbage.close();

        ASSERT_TRUE(board.Start(dir.Path()));

        form = std::make_unique<test::FormUnderTest>(dir.Path());
        view = form->view;
        ASSERT_TRUE(form->WaitStarted());
        ASSERT_EQ(form->Get<QComboBox>(kComBox)->count(), 1);
        ASSERT_TRUE(form->PickFirstPort());
    }

    void TearDown() override {
        form.reset();
        board.Stop();
    }

    QString Path(const char* name) const { return QString::fromStdString(dir / name); }

    // "选择位图" with path as the file chosen; returns once the command is done.
    void Choose(const QString& path) {
        view->SetFileChooser([path] { return path; });
        QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    }

    int Logos() { return board.Logos(); }
    QLineEdit* PathEdit() const { return static_cast<QLineEdit*>(view->Control(kPathEdit)); }
    QLabel* Preview() const { return static_cast<QLabel*>(view->Control(kLogoPreview)); }
    std::string Config(const char* section, const char* key) const {
        return ReadConfigValue(section, key, dir / "config.ini");
    }
    std::string FileBytes(const QString& path) const {
        return platform::ReadSmallFile(path.toStdString(), 1 << 20).bytes;
    }

    QApplication& app = test::GuiApp();  // before the timers of the handlers
    // Answers every message box: records its text, then presses replace (Yes)
    // on the replace question when replace is set, else its first button.
    ModalHandler<QMessageBox> boxes{[this](QMessageBox* box) {
        texts.push_back(box->text());
        if (box->objectName() == QStringLiteral("confirmReplace"))
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        else
            box->buttons().front()->click();
    }};
    std::vector<QString> texts;
    bool replace = false;

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    test::ModbusBoardOnCom1 board;

    std::unique_ptr<test::FormUnderTest> form;
    CTolvaneView* view = nullptr;
};

template <typename T>
T* Find(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromUtf8(name));
}

TEST_F(FormPictureTest, APictureIsConvertedSavedTakenAndWrittenAsShown) {
    Frame shown{};
    Frame beforeInvert{};
    int moved = 0;  // the threshold the operator moved to
    int dialogs = 0;
    bool startedInverted = false;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        ++dialogs;
        if (dialogs == 2) {  // opened again: it starts with the options it was closed with
            startedInverted = Find<QCheckBox>(dialog, "invert")->isChecked();
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("转换图片"));
        // Nothing saved yet: the picture, larger than the board and of three
        // flat tones, starts fitted with Otsu's threshold, as recommended.
        EXPECT_EQ(dialog->Options(), dialog->Recommended().options);
        EXPECT_EQ(dialog->Options().scaling, logo::Scaling::kFit);
        EXPECT_FALSE(dialog->Options().threshold.has_value());
        beforeInvert = dialog->Result().frame;
        EXPECT_NE(beforeInvert, Frame{});
        // The keyboard: "反色" reached with Tab from the list before it, then Space.
        QApplication::setActiveWindow(dialog);
        Find<QComboBox>(dialog, "rotation")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Find<QCheckBox>(dialog, "invert"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(Find<QCheckBox>(dialog, "invert")->isChecked());
        Frame inverted = beforeInvert;
        for (auto& byte : inverted)
            byte = static_cast<std::uint8_t>(~byte);
        EXPECT_EQ(dialog->Result().frame, inverted);
        // The threshold, moved with the keyboard, takes effect at once.
        auto* threshold = Find<QSlider>(dialog, "threshold");
        moved = dialog->Result().threshold + threshold->pageStep();
        threshold->setFocus();
        QTest::keyClick(threshold, Qt::Key_PageUp);
        EXPECT_EQ(dialog->Options().threshold, moved);
        EXPECT_EQ(dialog->Result().threshold, moved);
        // Rotation from its list, with the mouse and the keyboard.
        auto* rotation = Find<QComboBox>(dialog, "rotation");
        rotation->setFocus();
        QTest::keyClick(rotation, Qt::Key_Down);
        QTest::keyClick(rotation, Qt::Key_Down);
        EXPECT_EQ(dialog->Options().rotation, 180);
        shown = dialog->Result().frame;
        QTest::keyClick(dialog, Qt::Key_Return);  // 确定, the default button
    });
    Choose(Path("photo.png"));
    ASSERT_EQ(dialogs, 1);
    EXPECT_TRUE(texts.empty());

    // Saved beside the picture as the loader reads it natively, and taken.
    const QString saved = Path("photo-logo.bmp");
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(PathEdit()->text(), saved);
    EXPECT_EQ(Config("BMP_FILE", "PATH"), saved.toStdString());
    EXPECT_EQ(view->Form().job.logo, shown);
    EXPECT_TRUE(Preview()->isVisible());
    // The options, spelt as the command line spells them.
    EXPECT_EQ(Config("PICTURE_IMPORT", "INVERT"), "1");
    EXPECT_EQ(Config("PICTURE_IMPORT", "ROTATE"), "180");
    EXPECT_EQ(Config("PICTURE_IMPORT", "THRESHOLD"), std::to_string(moved));
    EXPECT_EQ(Config("PICTURE_IMPORT", "DITHER"), "none");

    QTest::mouseClick(view->Control(kSingleWriteButton), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 1; }, kLong));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->Banner()->text() == QString::fromUtf8(kTextSucceeded); }, kLong));
    EXPECT_EQ(board.LastLogo(), shown);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->Control(kChooseBitmapButton)->isEnabled() && !AnyWriterRunning(); },
        kLong));
    Choose(Path("photo.png"));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(startedInverted);
}

TEST_F(FormPictureTest, CancelLeavesTheFormAndTheFolderAsTheyWere) {
    Choose(Path("logo.bmp"));
    const std::string config = FileBytes(Path("config.ini"));
    int dialogs = 0;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        ++dialogs;
        QTest::mouseClick(Find<QCheckBox>(dialog, "invert"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    Choose(Path("photo.png"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(Path("photo-logo.bmp")));
    EXPECT_EQ(PathEdit()->text(), Path("logo.bmp"));
    EXPECT_EQ(FileBytes(Path("config.ini")), config);
    EXPECT_TRUE(Preview()->isVisible());
    EXPECT_TRUE(texts.empty());
}

// The result's file exists already: "不替换" keeps it and the dialog open;
// "替换" then replaces it.
TEST_F(FormPictureTest, AnExistingFileIsReplacedOnlyWhenTheOperatorSaysSo) {
    const QString target = Path("photo-logo.bmp");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier logo");
    }
    bool stayedOpen = false;
    std::string keptBytes;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        keptBytes = FileBytes(target);
        replace = true;
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    Choose(Path("photo.png"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("已存在")));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(keptBytes, "an earlier logo");
    const std::vector<std::uint8_t> written = logo::LogoBmpBytes(view->Form().job.rawBits);
    EXPECT_EQ(FileBytes(target), std::string(written.begin(), written.end()));
    EXPECT_EQ(PathEdit()->text(), target);
}

// The folder of the picture cannot take the result (here it has gone while
// the dialog was up): the operator is asked where to save it.
TEST_F(FormPictureTest, AFolderThatCannotTakeTheResultAsksWhereToSave) {
    const std::filesystem::path folder = dir.Path() / "stick";
    std::filesystem::create_directory(folder);
    const QString picture = QString::fromStdString(folder / "photo.png");
    ASSERT_TRUE(Photo().save(picture, "PNG"));
    const QString elsewhere = Path("chosen.bmp");
    QString suggested;
    view->SetSaveChooser([&](const QString& offered) {
        suggested = offered;
        return elsewhere;
    });
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        std::filesystem::remove_all(folder);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    Choose(picture);
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("photo-logo.bmp"))) << suggested.toStdString();
    ASSERT_TRUE(QFile::exists(elsewhere));
    EXPECT_EQ(PathEdit()->text(), elsewhere);
}

int Dots(const Frame& frame) {
    int dots = 0;
    for (const std::uint8_t byte : frame)
        dots += std::popcount(byte);
    return dots;
}

// An SVG is drawn at the size each scaling takes it at: a 64 x 24 drawing
// black in its left half fills 32 x 24 dots at its own size and the left
// half of the board when stretched.
TEST_F(FormPictureTest, AnSvgIsDrawnAgainForEachScaling) {
    QFile svg(Path("half.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="24">)"
              R"(<rect width="64" height="24" fill="white"/>)"
              R"(<rect width="32" height="24" fill="black"/></svg>)");
    svg.close();
    std::vector<int> dots;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        dots.push_back(Dots(dialog->Result().frame));
        auto* scaling = Find<QComboBox>(dialog, "scaling");
        scaling->setFocus();
        QTest::keyClick(scaling, Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(scaling, Qt::Key_Down);  // 拉伸
        EXPECT_EQ(dialog->Options().scaling, logo::Scaling::kStretch);
        dots.push_back(Dots(dialog->Result().frame));
        dialog->reject();
    });
    Choose(Path("half.svg"));
    EXPECT_EQ(dots, (std::vector<int>{32 * 24, 64 * 48}));
}

// Nothing saved yet: "转换图片" starts with the options recommended for the
// picture (a dark shaded illustration: Atkinson dithering, fitted) and its
// line says so; a control the operator moves makes them his, until
// "推荐设置" takes the recommended ones again, keeping his invert. Options
// saved by 确定 are what the dialog starts with next time.
TEST_F(FormPictureTest, TheFirstResultIsTheRecommendedOneAndTheButtonTakesItAgain) {
    ASSERT_TRUE(test::NightScene().save(Path("night.png"), "PNG"));
    int dialogs = 0;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        ++dialogs;
        auto* line = Find<QLabel>(dialog, "recommendation");
        auto* dither = Find<QComboBox>(dialog, "dither");
        auto* recommend = Find<QPushButton>(dialog, "recommend");
        const QString inForce =
            QStringLiteral("推荐设置（已采用）：层次丰富的图片（照片、插图）\n");
        if (dialogs == 1) {
            EXPECT_EQ(dither->currentText(), QStringLiteral("Atkinson 误差扩散"));
            EXPECT_EQ(Find<QComboBox>(dialog, "scaling")->currentIndex(), 1);  // 适应
            EXPECT_FALSE(Find<QCheckBox>(dialog, "autoThreshold")->isChecked());
            EXPECT_EQ(Find<QSpinBox>(dialog, "thresholdValue")->value(), 128);
            EXPECT_EQ(line->text(),
                      inForce + QStringLiteral("缩放：适应，亮度阈值 128，Atkinson 误差扩散"));
            const Frame recommended = dialog->Result().frame;

            dither->setFocus();
            QTest::keyClick(dither, Qt::Key_Home);  // 无
            EXPECT_EQ(dialog->Options().dither, Dither::kNone);
            EXPECT_TRUE(line->text().startsWith(QStringLiteral("推荐设置：层次丰富的图片")));
            QTest::mouseClick(recommend, Qt::LeftButton);
            EXPECT_EQ(dither->currentIndex(), 2);
            EXPECT_EQ(dialog->Options(), dialog->Recommended().options);
            EXPECT_TRUE(line->text().startsWith(inForce));
            EXPECT_EQ(dialog->Result().frame, recommended);

            dither->setFocus();
            QTest::keyClick(dither, Qt::Key_End);  // Bayer
            QTest::keyClick(dialog, Qt::Key_Return);
            return;
        }
        // Opened again: the options saved, the recommendation beside them.
        EXPECT_EQ(dialog->Options().dither, Dither::kBayer);
        EXPECT_TRUE(line->text().startsWith(QStringLiteral("推荐设置：层次丰富的图片")));
        QTest::mouseClick(Find<QCheckBox>(dialog, "invert"), Qt::LeftButton);
        QTest::mouseClick(recommend, Qt::LeftButton);
        EXPECT_EQ(dialog->Options().dither, Dither::kAtkinson);
        EXPECT_TRUE(dialog->Options().invert);
        EXPECT_TRUE(line->text().startsWith(inForce));
        dialog->reject();
    });
    Choose(Path("night.png"));
    EXPECT_EQ(Config("PICTURE_IMPORT", "DITHER"), "bayer");
    Choose(Path("night.png"));
    EXPECT_EQ(dialogs, 2);
}

// How "选择位图" treats each kind of file, the dialog aside.
struct Choice {
    const char* name;
    const char* file;
    bool dialog;      // "转换图片" comes up
    const char* box;  // the message box before it, if any
    bool named;       // the path edit names the file (a bitmap, as ever)
    bool taken;       // the file becomes the logo
};

constexpr Choice kChoices[] = {
    {"ValidBitmap", "logo.bmp", false, nullptr, true, true},
    {"BitmapOfTheWrongSize", "narrow.bmp", true,
     "错误: 当前位图格式错误, 位图格式必须是128*48点阵!\n请重新选择位图!", true, false},
    {"UndecodablePicture", "garbage.png", false, "错误: 图片文件已损坏或不完整!\n请重新选择图片!",
     false, false},
    {"MissingPicture", "missing.png", false, "错误: 无法读取图片文件!\n请重新选择图片!", false,
     false},
};

void PrintTo(const Choice& c, std::ostream* out) {
    *out << c.name;
}

class FormChoiceTest : public FormPictureTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(FormChoiceTest, TakesOffersOrRefuses) {
    const Choice& c = GetParam();
    int dialogs = 0;
    std::size_t boxesBefore = 0;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        ++dialogs;
        boxesBefore = texts.size();
        dialog->reject();
    });
    Choose(Path(c.file));
    EXPECT_EQ(dialogs, c.dialog ? 1 : 0);
    if (c.box != nullptr) {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], QString::fromUtf8(c.box));
        if (c.dialog) {
            EXPECT_EQ(boxesBefore, 1u);  // the message first, then the dialog
        }
    } else {
        EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(PathEdit()->text() == Path(c.file), c.named);
    EXPECT_EQ(view->Form().job.logoPath == Path(c.file).toStdString(), c.taken);
    EXPECT_EQ(Preview()->isVisible(), c.taken);
}

INSTANTIATE_TEST_SUITE_P(EachKindOfFile, FormChoiceTest, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
