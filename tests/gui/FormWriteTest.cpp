// Writes driven through the real form, as the operator makes them, against
// the simulated MODBUS board on a pseudo-terminal: the controls' states, the
// banner, the counter, the failure prompt, "停止", the Enter key, a pulled
// adapter and closing the window during an automatic run.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "GuiTestApp.h"
#include "ModalWatch.h"
#include "ModbusBoardOnCom1.h"
#include "ScopedEnv.h"
#include "app/CMainFrame.h"
#include "app/QtTranslations.h"
#include "controls/CColorStaticST.h"
#include "form/CTolvaneView.h"
#include "form/JobControl.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "procedures/PortRecovery.h"
#include "procedures/WriteCommands.h"
#include "settings/ConfigFile.h"
#include "text/Language.h"
#include "write/StatusPanel.h"

namespace velmora {
namespace {

constexpr int kLong = 20000;  // ms; generous, a write takes about a second

class FormWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        ASSERT_TRUE(board.Start(dir.Path()));

        view = new CTolvaneView(modbusPort, hartPort);
        frame = std::make_unique<CMainFrame>(view);
        // Settings in a config.ini of the test's own.
        view->Form().moduleDir = dir.Path().string() + "/";
        view->Form().configPath = dir / "config.ini";
        view->OnInitialUpdate();
        frame->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, kLong));

        // The operator picks COM1 and the logo.
        auto* com = static_cast<QComboBox*>(view->Control(kComBox));
        ASSERT_EQ(com->count(), 1);
        com->setFocus();
        QTest::keyClick(com, Qt::Key_Down);
        ASSERT_EQ(com->currentText(), QStringLiteral("COM1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->Form().job.portOpen.load() == 1; }, kLong));
        view->SetFileChooser(
            [] { return QStringLiteral(VELMORA_SOURCE_DIR "/resources/sample-logo.bmp"); });
        Click(kChooseBitmapButton);
    }

    void TearDown() override {
        if (frame) frame->close();
        frame.reset();
        board.Stop();
        text::SetLanguage(text::Language::kChinese);
    }

    // The operator's choice in the menu "语言 / Language".
    void ChooseLanguage(text::Language language) {
        auto* menu = frame->findChild<QMenu*>(QStringLiteral("languageMenu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == static_cast<int>(language)) action->trigger();
    }
    QString ButtonText(int id) { return static_cast<QPushButton*>(view->Control(id))->text(); }

    void Click(int id) { QTest::mouseClick(view->Control(id), Qt::LeftButton); }
    CColorStaticST* Banner() { return view->Banner(); }
    // An automatic run waits for the next board, "停止" usable.
    bool WaitingForABoard() {
        return Banner()->text() == QString::fromUtf8(kTextInsertBoard) &&
               view->Control(kStopButton)->isEnabled();
    }
    bool Idle() {
        return view->Control(kSingleWriteButton)->isEnabled() &&
               !view->Control(kStopButton)->isEnabled();
    }
    int Logos() { return board.Logos(); }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    test::ModbusBoardOnCom1 board;

    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    CTolvaneView* view = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FormWriteTest, SingleWriteTurnsTheBannerGreenAndCounts) {
    Click(kSingleWriteButton);
    // The legend goes at the first write and the controls are locked.
    EXPECT_FALSE(view->Control(kLampWriting)->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextSucceeded) && Idle(); }, kLong));
    EXPECT_EQ(Banner()->BackColour(), 0x5AB400u);
    EXPECT_EQ(static_cast<QLabel*>(view->Control(kCounter))->text(), QStringLiteral("1"));
    EXPECT_EQ(static_cast<QProgressBar*>(view->Control(kProgressBar))->value(), 0);
    EXPECT_EQ(Logos(), 1);
    EXPECT_EQ(board.LastLogo(), view->Form().job.logo);
}

TEST_F(FormWriteTest, LegendGoesAtTheFirstWriteAndStaysAway) {
    auto legendVisible = [&] {
        int visible = 0;
        for (const ControlId id : kLegendControls)
            visible += view->Control(id)->isVisible();
        return visible;
    };
    ASSERT_EQ(legendVisible(), 8);
    Click(kSingleWriteButton);
    EXPECT_EQ(legendVisible(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 1 && Idle(); }, kLong));
    EXPECT_EQ(legendVisible(), 0);
    // Neither a second write nor an automatic run brings it back.
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 2 && Idle(); }, kLong));
    EXPECT_EQ(legendVisible(), 0);
    board.Line().SetBoardPresent(false);
    Click(kAutoWriteButton);
    // The grey banner comes first, then the loop enables "停止".
    ASSERT_TRUE(QTest::qWaitFor([&] { return WaitingForABoard(); }, kLong));
    Click(kStopButton);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(legendVisible(), 0);
}

TEST_F(FormWriteTest, FailedSingleWritePromptsThenShowsRed) {
    board.Line().SetBoardPresent(false);
    QString prompt;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->objectName() != QStringLiteral("316")) return;
        // The banner still says "writing" while the prompt is up.
        EXPECT_EQ(Banner()->text(), QString::fromUtf8(kTextWriting));
        prompt = modal->findChild<QLabel*>(QStringLiteral("1015"))->text();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    watch.start();
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextFailed) && Idle(); }, kLong));
    EXPECT_TRUE(prompt.contains(QStringLiteral("通讯协议：MODBUS")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("当前COM：COM1")));
    EXPECT_EQ(Banner()->BackColour(), 0x0000FFu);
    EXPECT_EQ(static_cast<QLabel*>(view->Control(kCounter))->text(), QStringLiteral("0"));
}

TEST_F(FormWriteTest, AutomaticRunWritesWaitsAndStops) {
    Click(kAutoWriteButton);
    EXPECT_FALSE(view->Control(kSingleWriteButton)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() >= 1; }, kLong));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextSucceeded); }, kLong));
    // The board is taken away: the run waits for the next one, "停止" usable.
    board.Line().SetBoardPresent(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WaitingForABoard(); }, kLong));
    Click(kStopButton);
    EXPECT_TRUE(Idle());
    for (const ControlId id : {kAutoWriteButton, kComBox, kBaudBox, kAddressEdit, kProtocolBox,
                               kChooseBitmapButton, kDisplaySwitchBox, kPathEdit})
        EXPECT_TRUE(view->Control(id)->isEnabled()) << id;
    // "停止" waits for the worker's own stop signal; its thread ends a moment
    // after it has given that signal.
    EXPECT_TRUE(QTest::qWaitFor([] { return !AnyWriterRunning(); }, kLong));
    EXPECT_EQ(static_cast<QLabel*>(view->Control(kCounter))->text(), QStringLiteral("1"));
}

TEST_F(FormWriteTest, AfterStopTheKeyboardIsBackAtTheProtocolBoxNotInThePath) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    board.Line().SetBoardPresent(false);
    Click(kAutoWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WaitingForABoard(); }, kLong));
    Click(kStopButton);  // the click gives "停止" the focus, and "停止" then goes off
    ASSERT_TRUE(Idle());
    auto* path = static_cast<QLineEdit*>(view->Control(kPathEdit));
    EXPECT_FALSE(path->hasFocus());
    EXPECT_TRUE(path->selectedText().isEmpty()) << path->selectedText().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), view->Control(kProtocolBox));
}

TEST_F(FormWriteTest, ClosingTheWindowDuringAnAutomaticRunStopsItFirst) {
    board.Line().SetBoardPresent(false);
    Click(kAutoWriteButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextInsertBoard); }, kLong));
    // The close is refused while the worker runs; the form closes the window
    // itself once the run has ended.
    EXPECT_FALSE(frame->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, kLong));
    EXPECT_FALSE(AnyWriterRunning());
}

TEST_F(FormWriteTest, EnterOnTheFocusedButtonPressesItAndEscapeLeavesTheWindowOpen) {
    QWidget* single = view->Control(kSingleWriteButton);
    single->setFocus();
    QTest::keyClick(single, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 1 && Idle(); }, kLong));
    QTest::keyClick(single, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(Logos(), 1);
}

TEST_F(FormWriteTest, AnAutomaticRunOutlivesAPulledAdapter) {
    Click(kAutoWriteButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextSucceeded); }, kLong));
    board.Line().SetBoardPresent(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextInsertBoard); }, kLong));
    // The adapter pulled between boards: the grey banner says the port is gone.
    board.Line().LoseAdapter();
    const QString gone = QString::fromUtf8(kTextInsertBoard) + QString::fromUtf8(kTextPortGone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Banner()->text() == gone; }, kLong));
    EXPECT_EQ(view->Form().job.portOpen.load(), 0);
    // Plugged back at the same path, with a board on the fixture: written
    // without anyone touching the form.
    ASSERT_TRUE(board.Line().RestoreAdapter().ok());
    board.Line().SetBoardPresent(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 2; }, kLong));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QString::fromUtf8(kTextSucceeded); }, kLong));
    EXPECT_EQ(view->Form().job.portOpen.load(), 1);
    EXPECT_EQ(static_cast<QLabel*>(view->Control(kCounter))->text(), QStringLiteral("2"));
    board.Line().SetBoardPresent(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Control(kStopButton)->isEnabled(); }, kLong));
    Click(kStopButton);
    EXPECT_TRUE(Idle());
}

TEST_F(FormWriteTest, AfterARunStoppedWhileTheAdapterIsAwayASingleWriteReopensThePort) {
    Click(kAutoWriteButton);
    board.Line().SetBoardPresent(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WaitingForABoard(); }, kLong));
    board.Line().LoseAdapter();
    const QString gone = QString::fromUtf8(kTextInsertBoard) + QString::fromUtf8(kTextPortGone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Banner()->text() == gone; }, kLong));
    Click(kStopButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }, kLong));

    // Still away: the single write says so, not that no port is open.
    test::ModalWatch boxes;
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.All().empty(); }, kLong));
    EXPECT_EQ(boxes.All()[0].text.toStdString(), kTextPortLostRetry);
    // Plugged back in: the next single write reopens the port and writes,
    // without the operator choosing the port again.
    ASSERT_TRUE(board.Line().RestoreAdapter().ok());
    board.Line().SetBoardPresent(true);
    boxes.Clear();
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logos() == 1 && Idle(); }, kLong));
    EXPECT_EQ(Banner()->text().toStdString(), kTextSucceeded);
    EXPECT_TRUE(boxes.All().empty());
}

}  // namespace
// The menu "语言 / Language" changes every text of the window at once, Qt's
// own included, and config.ini keeps the choice; and back again.
TEST_F(FormWriteTest, TheLanguageChangesAtOnceWhileIdleAndIsKept) {
    ASSERT_TRUE(InstallQtTranslations());
    auto okText = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("x"),
                        QMessageBox::Ok);
        return box.button(QMessageBox::Ok)->text();
    };
    EXPECT_EQ(okText(), QStringLiteral("确定"));
    ChooseLanguage(text::Language::kEnglish);
    EXPECT_EQ(text::CurrentLanguage(), text::Language::kEnglish);
    EXPECT_EQ(ReadConfigValue("UI", "LANGUAGE", view->Form().configPath), "en");
    EXPECT_EQ(ButtonText(kSingleWriteButton), QStringLiteral("Single write"));
    EXPECT_EQ(ButtonText(kAutoWriteButton), QStringLiteral("Auto write"));
    EXPECT_EQ(ButtonText(kStopButton), QStringLiteral("Stop"));
    EXPECT_EQ(view->findChild<QGroupBox*>(QString::number(kCommGroup))->title(),
              QStringLiteral("Communication"));
    EXPECT_EQ(view->Jobs().Menu()->title(), QStringLiteral("Job"));
    EXPECT_EQ(Banner()->text(), QStringLiteral("Velmora start-up logo writer"));
    EXPECT_EQ(static_cast<QComboBox*>(view->Control(kDisplaySwitchBox))->currentText(),
              QStringLiteral("On (ON)"));
    EXPECT_TRUE(okText().contains(QStringLiteral("OK"))) << okText().toStdString();

    ChooseLanguage(text::Language::kChinese);
    EXPECT_EQ(ReadConfigValue("UI", "LANGUAGE", view->Form().configPath), "zh_CN");
    EXPECT_EQ(ButtonText(kSingleWriteButton), QStringLiteral("单次写入"));
    EXPECT_EQ(view->Jobs().Menu()->title(), QStringLiteral("作业"));
    EXPECT_EQ(Banner()->text(), QString::fromUtf8(kTextMakerBanner));
    EXPECT_EQ(okText(), QStringLiteral("确定"));
}

// A single write and an automatic run in English; while the run goes on the
// language stays as it is, and the operator is told why.
TEST_F(FormWriteTest, WritesInEnglishAndTheLanguageWaitsForTheRunToStop) {
    ChooseLanguage(text::Language::kEnglish);
    Click(kSingleWriteButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Banner()->text() == QStringLiteral("Written, insert a new board... ...") &&
                   Idle();
        },
        kLong));
    board.Line().SetBoardPresent(false);
    Click(kAutoWriteButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Banner()->text() == QStringLiteral("Insert a new board... ..."); }, kLong));
    test::ModalWatch boxes;
    ChooseLanguage(text::Language::kChinese);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.All().empty(); }, kLong));
    EXPECT_EQ(boxes.All().front().text,
              QStringLiteral("Writing: stop first, then change the language."));
    EXPECT_EQ(text::CurrentLanguage(), text::Language::kEnglish);
    EXPECT_EQ(ButtonText(kStopButton), QStringLiteral("Stop"));
    Click(kStopButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AnyWriterRunning(); }, kLong));
    ChooseLanguage(text::Language::kChinese);
    EXPECT_EQ(ButtonText(kStopButton), QStringLiteral("停止"));
    // The banner in the system's words again.
    EXPECT_EQ(Banner()->text(), QString::fromStdString(view->Form().bannerText));
}

}  // namespace velmora
