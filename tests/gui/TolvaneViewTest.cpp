// The main form as the operator meets it: its layout, its look before the
// first write, its menu, its picture band, and the seam through which the
// workers reach it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ScopedEnv.h"
#include "app/RecordsTroubleRelay.h"
#include "controls/CColorGroupBox.h"
#include "controls/CColorStaticST.h"
#include "controls/NoticeLine.h"
#include "controls/WinColour.h"
#include "form/CTolvaneView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/ManualResetEvent.h"
#include "records/Recorder.h"
#include "write/StatusPanel.h"

namespace velmora {
namespace {

// Runs check on the next modal dialog or popup that comes up, then closes it.
// The watch ends with its owner at the latest.
void OnNextModal(QObject* owner, std::function<void(QWidget*)> check) {
    // A polling timer is used because a modal dialog or menu can block the calling code in its own
    // event loop. The watch must therefore be set before the action that opens it.
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    // The timer and check are captured by value, since this function returns before the first
    // tick. Whatever check itself refers to must live until the dialog has come.
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        // An open menu is a popup and not a modal widget, so both have to be asked for.
        if (modal == nullptr) modal = QApplication::activePopupWidget();
        if (modal == nullptr) return;
        // Stopped before check runs, so that a further tick during check or close cannot handle
        // the same dialog twice. The timer is in its own signal here, hence deleteLater and not
        // delete.
        timer->stop();
        timer->deleteLater();
        check(modal);
        modal->close();
    });
    timer->start();
}

// SetUp only constructs the form and Start brings it up. A test can thus look at the bare layout,
// or put files into dir before the start.
class TolvaneViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        view = std::make_unique<CTolvaneView>(modbusPort, hartPort);
    }
    // The view goes first, while the ports, the environment setting and the folder it was given
    // still exist.
    void TearDown() override { view.reset(); }

    void Start() {
        // Settings in a config.ini of the test's own, not beside the executable.
        view->Form().moduleDir = dir.Path().string() + "/";
        view->Form().configPath = dir / "config.ini";
        view->OnInitialUpdate();
        view->show();
        // The start-up ends later than OnInitialUpdate returns, so events are processed until it
        // reports that it has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, 10000));
    }

    // Controls are looked up by id and cast to the type the test needs; a wrong type fails the
    // check just as a missing control does.
    template <typename T>
    T* Get(int id) {
        auto* control = qobject_cast<T*>(view->Control(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Declared before ports, whose initialiser uses its path: members are initialised in the order
    // of their declaration.
    test::TempDir dir;
    // No serial ports: the start-up worker lists none.
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    std::unique_ptr<CTolvaneView> view;
};

TEST_F(TolvaneViewTest, ControlsSitAtTheirDialogUnitPositions) {
    const DialogUnits& du = view->Units();
    // Windows base units of a 13-pixel sans serif lie about here.
    EXPECT_GE(du.BaseX(), 6);
    EXPECT_LE(du.BaseX(), 9);
    EXPECT_GE(du.BaseY(), 14);
    EXPECT_LE(du.BaseY(), 17);
    // By the Windows rule a horizontal unit is a quarter of the base width and a vertical one an
    // eighth of the base height. With base units of 8 and 16, 426 by 280 units would be 852 by 560
    // pixels.
    EXPECT_EQ(view->size(), QSize(du.X(426), du.Y(280)));

    struct Placed {
        int id;
        QRect units;
    } placed[] = {
        {kAutoWriteButton, {259, 193, 71, 23}}, {kSingleWriteButton, {177, 193, 71, 23}},
        {kStopButton, {340, 193, 71, 23}},      {kWriteGroup, {7, 176, 412, 69}},
        {kPathEdit, {54, 226, 357, 13}},        {kChooseBitmapButton, {110, 195, 38, 14}},
        {kProgressBar, {7, 261, 412, 12}},      {kCounter, {376, 17, 39, 22}},
        {kAddressEdit, {207, 22, 43, 12}},      {kCommGroup, {7, 3, 327, 46}},
        {kLampWriting, {213, 147, 10, 10}},     {kLabelFailed, {385, 147, 31, 10}},
        {kStatusBanner, {211, 65, 208, 96}},
    };
    for (const Placed& p : placed) {
        // Expected places are computed through the form's own units, so the check holds for
        // whichever font metrics the machine gives within the ranges above.
        const QRect expected = du.Rect(p.units.x(), p.units.y(), p.units.width(), p.units.height());
        EXPECT_EQ(view->Control(p.id)->geometry(), expected) << p.id;
    }
    // A drop-down list keeps its template position and width; its height is
    // that of the closed box.
    for (const auto& [id, x, width] : {std::tuple{kComBox, 280, 43},
                                       {kBaudBox, 134, 43},
                                       {kProtocolBox, 54, 43},
                                       {kDisplaySwitchBox, 54, 51}}) {
        const QRect geometry = view->Control(id)->geometry();
        EXPECT_EQ(geometry.x(), du.X(x)) << id;
        // The width is the distance between the two converted edges. Converting the width alone
        // can come out a pixel different once positions are rounded.
        EXPECT_EQ(geometry.width(), du.X(x + width) - du.X(x)) << id;
    }
}

TEST_F(TolvaneViewTest, TheKeyboardStartsAtTheProtocolAndTabsInReadingOrder) {
    Start();
    // Without an active window there is no focus widget, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Each control's object name is its numeric id. 0 stands for no focus, or for a widget whose
    // name is not a number.
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return w == nullptr ? 0 : w->objectName().toInt();
    };
    EXPECT_EQ(focused(), kProtocolBox);
    // Returns the starting control and then one entry per key press, so tabs(9) gives ten ids. The
    // tenth is the protocol box again, which shows that the chain closes.
    auto tabs = [&](int count) {
        std::vector<int> order{focused()};
        for (int i = 0; i < count; ++i) {
            // The target is asked for anew each time, as the previous Tab has moved the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.push_back(focused());
        }
        return order;
    };
    // "停止" is off before a run: Tab goes round past it.
    EXPECT_EQ(tabs(9), (std::vector<int>{kProtocolBox, kComBox, kBaudBox, kAddressEdit,
                                         kDisplaySwitchBox, kPathEdit, kChooseBitmapButton,
                                         kSingleWriteButton, kAutoWriteButton, kProtocolBox}));
    // In a run it comes after "自动写入".
    view->Control(kStopButton)->setEnabled(true);
    // Enabling the button by hand gives the tab order of a run without starting one.
    view->Control(kAutoWriteButton)->setFocus();
    EXPECT_EQ(tabs(2), (std::vector<int>{kAutoWriteButton, kStopButton, kProtocolBox}));
    // Going back from the protocol box must reach the stop button too, so the chain closes in both
    // directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), kStopButton);
}

TEST_F(TolvaneViewTest, FirstLookBeforeAnyWrite) {
    Start();
    auto* banner = Get<CColorStaticST>(kStatusBanner);
    EXPECT_EQ(banner->text(), QString::fromUtf8(kTextMakerBanner));
    // 0xC8 is 200, the same grey that is sampled behind the lamp labels below. 0x963296 is 150,
    // 50, 150, a purple that reads the same with red and blue exchanged.
    EXPECT_EQ(banner->BackColour(), 0xC8C8C8u);
    EXPECT_EQ(banner->TextColour(), 0x963296u);
    const QFontMetrics bannerMetrics(banner->font());
    // Ascent plus descent is the height of the font's cell. One pixel of tolerance allows for
    // rounding in the font that the system picks.
    EXPECT_NEAR(bannerMetrics.ascent() + bannerMetrics.descent(), 36, 1);

    for (const int id : {kCommGroup, kWriteGroup}) {
        auto* group = Get<CColorGroupBox>(id);
        EXPECT_EQ(group->TextColour(), 0x963296u);
        EXPECT_EQ(group->font().weight(), QFont::Black);
    }

    // One picture of the whole form with its children. Its pixels show what ends up on top, which
    // the properties of a single control would not tell.
    const QImage form = view->grab().toImage();
    struct Lamp {
        int lamp, label;
        unsigned colour;
        const char* text;
    } lamps[] = {
        {kLampWriting, kLabelWriting, 0x80FFFF, "正在写入"},
        {kLampNoInstrument, kLabelNoInstrument, 0x969696, "未连仪表"},
        {kLampWritten, kLabelWritten, 0x5AB400, "写入成功"},
        {kLampFailed, kLabelFailed, 0x0000FF, "写入失败"},
    };
    for (const Lamp& l : lamps) {
        QWidget* lamp = view->Control(l.lamp);
        auto* label = Get<CColorStaticST>(l.label);
        EXPECT_TRUE(lamp->isVisible());
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
        // As drawn on the form: the lamp in its colour (above the banner),
        // the label on grey.
        EXPECT_EQ(QColor(form.pixel(lamp->geometry().center())), FromWinColour(l.colour)) << l.lamp;
        // QRect::topRight is still inside the rectangle. One pixel further left and down is a spot
        // near the corner, away from the label's text.
        EXPECT_EQ(QColor(form.pixel(label->geometry().topRight() + QPoint(-1, 1))),
                  QColor(200, 200, 200))
            << l.label;
    }

    auto* counter = Get<CColorStaticST>(kCounter);
    EXPECT_EQ(counter->text(), QStringLiteral("0"));  // a count from the start
    const QFontMetrics counterMetrics(counter->font());
    EXPECT_NEAR(counterMetrics.ascent() + counterMetrics.descent(), 50, 1);

    EXPECT_FALSE(view->Control(kStopButton)->isEnabled());
    for (const int id : {kAutoWriteButton, kSingleWriteButton, kChooseBitmapButton, kPathEdit,
                         kProtocolBox, kComBox, kBaudBox, kAddressEdit, kDisplaySwitchBox})
        EXPECT_TRUE(view->Control(id)->isEnabled()) << id;
    // The preview stays hidden as long as no logo has been shown.
    EXPECT_FALSE(view->Control(kLogoPreview)->isVisible());

    // The parameter boxes as the start-up filled them.
    EXPECT_EQ(Get<QComboBox>(kProtocolBox)->currentText(), QStringLiteral("MODBUS"));
    EXPECT_EQ(Get<QComboBox>(kBaudBox)->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Get<QComboBox>(kDisplaySwitchBox)->currentText(), QStringLiteral("打开(ON)"));
    EXPECT_EQ(Get<QLineEdit>(kAddressEdit)->text(), QStringLiteral("1"));
    // The port list is empty because VELMORA_PORTS names a folder without ports, while the other
    // boxes have their defaults.
    EXPECT_EQ(Get<QComboBox>(kComBox)->count(), 0);
}

TEST_F(TolvaneViewTest, PicturesLieInTheBandAndThePreviewInsideThePurpleFrame) {
    // The picture has to be in place before Start, which makes dir the form's module folder.
    std::filesystem::copy_file(VELMORA_SOURCE_DIR "/resources/backgrnd.jpg", dir / "backgrnd.jpg");
    Start();
    const QRect upper = view->Control(kCommGroup)->geometry();
    const QRect lower = view->Control(kWriteGroup)->geometry();
    // QRect::bottom is the last row inside the rectangle, so the free band starts one row below
    // it. With the upper box ending at row 99 and the lower starting at 300, the gap is 200.
    const int gap = lower.top() - (upper.bottom() + 1);
    const QRect background = view->Control(kBackgroundPicture)->geometry();
    // The 192 rows are centred in the gap: in a gap of 200 the picture starts 4 rows below the
    // upper box. Its left edge lines up with the box.
    EXPECT_EQ(background, QRect(upper.left(), upper.bottom() + 1 + (gap - 192) / 2, 384, 192));
    // Taken before the logo is shown, as the reference for the frame pixels that must not change.
    const QImage before = view->grab().toImage();

    // A logo whose first and last columns are black: both must be seen, inside
    // the frame.
    const std::string logo = dir / "logo.bmp";
    // One bit per pixel, each an index into the colour table: 0 is black and 1 white. The picture
    // is filled with white, and then its two outer columns are set to black.
    QImage picture(128, 48, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    for (int y = 0; y < 48; ++y) {
        picture.setPixel(0, y, 0);
        picture.setPixel(127, y, 0);
    }
    ASSERT_TRUE(picture.save(QString::fromStdString(logo), "BMP"));
    view->ShowLogoPreview(QString::fromStdString(logo));
    auto* preview = Get<QLabel>(kLogoPreview);
    EXPECT_TRUE(preview->isVisible());
    // The frame's borders are columns 0-1 and 381-382 of the band.
    const QRect inside(background.left() + 2, upper.bottom() + 1 + (gap - 144) / 2, 379, 144);
    EXPECT_EQ(preview->geometry(), inside);
    const QImage shown = preview->pixmap().toImage();
    // Also guards the pixel reads below against running outside the picture. At 379 / 128, about
    // 2.96 pixels per column, x = 3 falls in column 1 and 375 in column 126, both white. 377 and
    // 378 fall in column 127, which is black.
    ASSERT_EQ(shown.size(), QSize(379, 144));
    // Three times as high; each of the 128 columns two or three pixels wide.
    for (const auto& [x, black] :
         {std::pair{0, true}, {1, true}, {3, false}, {375, false}, {377, true}, {378, true}})
        EXPECT_EQ(QColor(shown.pixel(x, 143)) == QColor(Qt::black), black) << x;

    const QImage after = view->grab().toImage();
    // The preview has 144 rows and 143 is 13 times 11, so the steps take in both its first and its
    // last row.
    for (int y = inside.top(); y <= inside.bottom(); y += 11) {
        // These columns lie outside the preview, which covers 2 to 380, so they must look exactly
        // as they did without it.
        for (const int x : {0, 1, 381, 382, 383}) {
            const QPoint at(background.left() + x, y);
            EXPECT_EQ(after.pixel(at), before.pixel(at)) << x << "," << y;
        }
        EXPECT_EQ(QColor(after.pixel(background.left() + 1, y)), QColor(150, 50, 150));
        EXPECT_EQ(QColor(after.pixel(background.left() + 381, y)), QColor(150, 50, 150));
        // The black outer columns of the logo touch the frame on both sides: nothing of them is
        // cut off or hidden under the border.
        EXPECT_EQ(QColor(after.pixel(inside.left(), y)), QColor(Qt::black));
        EXPECT_EQ(QColor(after.pixel(inside.right(), y)), QColor(Qt::black));
    }
}

TEST_F(TolvaneViewTest, RightClickOnTheBackgroundShowsTheEditMenuOnce) {
    Start();
    int shown = 0;
    // Set before the click, because an open menu may keep the click from returning.
    OnNextModal(view.get(), [&](QWidget* popup) {
        ++shown;
        auto* menu = qobject_cast<QMenu*>(popup);
        // A failed ASSERT leaves only this lambda. The watch still closes the popup afterwards, so
        // the test does not hang on it.
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // The texts carry the mnemonic after "&" and the shortcut after a tab, which the menu
        // draws as a column of its own.
        EXPECT_EQ(texts, (QStringList{QStringLiteral("剪切(&T)\tCtrl+X"),
                                      QStringLiteral("复制(&C)\tCtrl+C"),
                                      QStringLiteral("粘贴(&P)\tCtrl+V")}));
    });
    // A point of the form's own background, between the two group boxes and
    // right of the picture band.
    const QPoint background(view->Control(kStatusBanner)->geometry().left() - 5,
                            view->Control(kStatusBanner)->geometry().top() + 5);
    // No child at this point means that the click lands on the form itself and not on a control
    // with a menu of its own.
    ASSERT_EQ(view->childAt(background), nullptr);
    // Through the window, as the operator's click comes.
    QTest::mouseClick(view->windowHandle(), Qt::RightButton, Qt::NoModifier, background);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 20000));
    // The watch ended with the first popup and counts no further ones. A second menu would stay
    // open and be found by the check for an active popup.
    QTest::qWait(200);  // time for a second menu, should one come
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(TolvaneViewTest, WorkerCallsAreCarriedOutOnTheUserInterfaceThread) {
    Start();
    // The worker below uses only this seam and does not touch the widgets; their state is read on
    // the test's thread after the join.
    FormSeam& seam = view->Form().ui;
    platform::ManualResetEvent done;
    // Holds whether the COM box had a selected entry after the two were added, not which thread
    // ran. It starts as true, so the check below fails unless the worker has written false.
    std::atomic<bool> fromUiThread{true};
    std::string readBack;
    std::thread worker([&] {
        seam.ShowBanner(BannerState::Writing, "正在写入，请稍候... ...");
        seam.SetProgressRange(13);
        seam.StepProgress();
        seam.StepProgress();
        // The last argument is the number stored with the entry. Selecting goes by that number and
        // not by the position in the list, so 7 picks the second entry.
        seam.ComboAdd(kComBox, "COM3", 3);
        seam.ComboAdd(kComBox, "COM7", 7);
        fromUiThread = seam.ComboSelectedData(kComBox).has_value();
        seam.ComboSelectByData(kComBox, 7);
        // The worker gets the text back as a return value, so the selection made just before must
        // already have taken effect.
        readBack = seam.Text(kComBox);
        seam.SetEnabled(kStopButton, true);
        done.Set();
    });
    // The user interface thread has to process events while the worker runs. Joining straight away
    // would leave the worker's calls with nobody to carry them out.
    view->Seam().PumpUntil(done);
    worker.join();
    auto* banner = Get<CColorStaticST>(kStatusBanner);
    EXPECT_EQ(banner->text(), QStringLiteral("正在写入，请稍候... ..."));
    // The colour of the writing lamp, now with black text. The font is 30 high where the banner
    // before the first write had 36, so a change of state sets the font too.
    EXPECT_EQ(banner->BackColour(), 0x80FFFFu);
    EXPECT_EQ(banner->TextColour(), 0x000000u);
    const QFontMetrics metrics(banner->font());
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 30, 1);
    // Two steps from 0 give 2, in a range whose maximum is 13.
    EXPECT_EQ(Get<QProgressBar>(kProgressBar)->value(), 2);
    EXPECT_EQ(Get<QProgressBar>(kProgressBar)->maximum(), 13);
    EXPECT_FALSE(fromUiThread.load());  // adding entries selects none
    EXPECT_EQ(readBack, "COM7");
    EXPECT_TRUE(view->Control(kStopButton)->isEnabled());
    // Each COM entry names its device.
    auto* com = Get<QComboBox>(kComBox);
    // The device path is the ports folder followed by the port's name in small letters.
    EXPECT_EQ(com->itemData(0, Qt::ToolTipRole).toString().toStdString(),
              dir.Path().string() + "/com3");
    // The box itself takes the tooltip of the selected entry, here COM7.
    EXPECT_EQ(com->toolTip(), QString::fromStdString(dir.Path().string() + "/com7"));
}

TEST_F(TolvaneViewTest, FailurePromptFromAWorkerBlocksItUntilClosed) {
    Start();
    std::atomic<bool> returned{false};
    QString promptText;
    // The watch is set before the worker starts. As the prompt is still open when this check runs,
    // returned must be false: the worker's call has not come back.
    OnNextModal(view.get(), [&](QWidget* modal) {
        EXPECT_FALSE(returned.load());
        // Found by its object name, which is the control's number as on the main form.
        promptText = modal->findChild<QLabel*>(QStringLiteral("1015"))->text();
    });
    platform::ManualResetEvent done;
    std::thread worker([&] {
        // The 3 is the port number, which the prompt must show as COM3.
        view->Form().ui.ShowFailurePrompt(0, 3, false);
        returned = true;
        done.Set();
    });
    // The prompt opens and is closed while events are pumped here; done is set only after the
    // worker's call has returned.
    view->Seam().PumpUntil(done);
    worker.join();
    EXPECT_TRUE(promptText.contains(QStringLiteral("当前COM：COM3")));
}

TEST_F(TolvaneViewTest, MessageBoxesOfBothKinds) {
    Start();
    struct Case {
        BoxKind kind;
        QString title;
        QMessageBox::Icon icon;
    } cases[] = {{BoxKind::Form, QStringLiteral("错误"), QMessageBox::Critical},
                 {BoxKind::Application, QStringLiteral("Velmora"), QMessageBox::Warning}};
    for (const Case& c : cases) {
        // A watch serves one dialog only, so each kind of box needs its own, set before the call
        // that opens the box.
        OnNextModal(view.get(), [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), c.title);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text(), QStringLiteral("错误: 串口未打开!"));
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        });
        view->Form().ui.MessageBox(c.kind, "错误: 串口未打开!");
    }
}

TEST_F(TolvaneViewTest, ChoosingABitmapFillsThePathAndSavesIt) {
    Start();
    // The name is not ASCII on purpose: the path has to come through the edit field and config.ini
    // unchanged.
    const std::string logo = dir / "标志.bmp";
    QImage picture(128, 48, QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(0);
    ASSERT_TRUE(picture.save(QString::fromStdString(logo), "BMP"));
    // Takes the place of the file dialog, so the click below goes through the form's own handling
    // of a chosen file.
    view->SetFileChooser([&] { return QString::fromStdString(logo); });
    QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    EXPECT_EQ(Get<QLineEdit>(kPathEdit)->text().toStdString(), logo);
    EXPECT_TRUE(view->Control(kLogoPreview)->isVisible());
    // The first byte holds eight dots, and with each of them set it is 0xFF.
    EXPECT_EQ(view->Form().job.logo[0], 0xFF);  // all index 0: every dot set
    std::ifstream config(dir / "config.ini");
    std::string contents((std::istreambuf_iterator<char>(config)), {});
    EXPECT_NE(contents.find("PATH=" + logo), std::string::npos) << contents;

    // Cancelled: nothing changes.
    view->SetFileChooser([] { return QString(); });
    QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
    EXPECT_EQ(Get<QLineEdit>(kPathEdit)->text().toStdString(), logo);
}

// The settings and the record of boards as the operator learns of their
// trouble: one line while it lasts, not one message per save or per board.
TEST_F(TolvaneViewTest, SettingsThatCannotBeSavedAreToldOnceWhileTheyCannot) {
    Start();
    NoticeLine* notices = view->Notices();
    ASSERT_FALSE(notices->isVisible());
    const std::string logo = dir / "logo.bmp";
    ASSERT_TRUE(test::SaveLogo(logo));
    view->SetFileChooser([&] { return QString::fromStdString(logo); });
    // A copy, since the loop below overwrites configPath and has to return to the good place once.
    const std::string writable = view->Form().configPath;
    // A path that leads through a plain file cannot be created, whatever rights the user running
    // the test has.
    std::ofstream(dir / "not-a-dir") << "x";  // no file can be made in it
    const std::string unwritable = dir / "not-a-dir/config.ini";
    const QString told = QString::fromStdString("设置无法保存：" + unwritable);

    ::testing::internal::CaptureStderr();
    // Three failures in a row are one trouble. The good save ends it and takes the line away, and
    // the fifth round starts a second trouble. Five saves thus give two messages on standard
    // error.
    for (const std::string& place : {unwritable, unwritable, unwritable, writable, unwritable}) {
        view->Form().configPath = place;
        QTest::mouseClick(view->Control(kChooseBitmapButton), Qt::LeftButton);
        EXPECT_EQ(notices->isVisible(), place == unwritable);
        EXPECT_EQ(notices->text(), place == unwritable ? told : QString());
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // On standard error as each trouble began: twice.
    std::size_t lines = 0;
    // Searching on from at + 1 counts each occurrence of the phrase once.
    for (std::size_t at = errors.find("设置无法保存"); at != std::string::npos;
         at = errors.find("设置无法保存", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << errors;
}

TEST_F(TolvaneViewTest, RecordsThatCannotBeStoredAreToldOnceWhileTheyWait) {
    Start();
    NoticeLine* notices = view->Notices();
    // Wired as the application wires it.
    RecordsTroubleRelay relay;
    // The receiver uses the view and the recorder reports through the relay. The recorder is
    // declared last and so is destroyed before either of them.
    relay.SetReceiver([&](bool troubled) { view->ShowRecordsTrouble(troubled); });
    // The records' folder is a file for now: no row can be stored.
    std::ofstream(dir / "records") << "x";
    records::RecorderSettings settings;
    // The database would lie beneath a path that is a plain file, so it cannot be opened until
    // that file makes way for a folder.
    settings.localPath = dir / "records/records.sqlite";
    settings.origin = {"bench-1", "velmora", "2.0"};
    // A short retry keeps the test quick; the 150 ms wait below is chosen to be longer than this
    // interval.
    settings.retryMs = 100;
    settings.report = [](const std::string&) {};
    settings.troubleChanged = [&relay](bool troubled) { relay.Report(troubled); };
    records::Recorder recorder(settings);

    const QString told = QStringLiteral("板卡记录暂时无法存入数据库，已保留，将自动重试");
    // Further boards that arrive while the trouble lasts must leave the one line as it is, neither
    // repeated nor changed.
    for (int board = 0; board < 3; ++board) {
        recorder.Submit(records::BoardRecord{});
        EXPECT_TRUE(QTest::qWaitFor([&] { return notices->isVisible(); }, 10000));
        QTest::qWait(150);  // past a retry
        EXPECT_EQ(notices->text(), told);
    }
    // The folder comes: the rows are stored and the line goes.
    std::filesystem::remove(dir / "records");
    // The file must be removed first, as a folder cannot be made under a name that is taken. The
    // recorder then succeeds on a later retry, without a new board being submitted.
    std::filesystem::create_directory(dir / "records");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notices->isVisible(); }, 10000));
    // The line going away shows that the trouble is over; this checks in addition that no record
    // is left waiting before the recorder is finished.
    EXPECT_TRUE(recorder.WaitUntilIdle(10000));
    recorder.Finish();
}

}  // namespace
}  // namespace velmora
