// The gang window offscreen, its stations being stand-in processes
// (velmora_fake_station) that write boards quickly and as told: start all, stop
// all, a failed board, a killed station, a stop not answered, the refusals,
// closing while the stations write, and the saved ports.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "GuiTestApp.h"
#include "LogoFiles.h"
#include "ModalWatch.h"
#include "ScopedEnv.h"
#include "controls/CColorStaticST.h"
#include "controls/NoticeLine.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "gangview/StationRunner.h"
#include "gangview/StationTile.h"
#include "procedures/ModbusAddress.h"
#include "procedures/WriteCommands.h"
#include "records/Sha256.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "text/Language.h"
#include "write/FormSeam.h"
#include "write/LogoBitmap.h"

namespace velmora {
namespace {

using namespace gang;  // the station's state and its texts

// Waiting ends as soon as the condition holds, so a large bound costs time only when a test is
// about to fail.
constexpr int kWaitMs = 20'000;  // generous: a stand-in board takes about 0.3 s

// A file that cannot be opened gives an empty list rather than an error, which is why the tests
// check for an empty log before they take its front or back.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The SHA-256 of a logo file's frame, as the record and the stations name it.
std::string FrameSha256(const std::string& path) {
    return records::Sha256Hex(LogoFrameOf(ReadLogoFile(path)));
}

// Counts lines, not occurrences: a line holding the part twice still adds one, since the
// comparison gives 0 or 1.
int Count(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(part) != std::string::npos;
    return n;
}

class GangWindowTest : public ::testing::Test {
  protected:
    // The config path and the station program are set before OnInitialUpdate, which reads the
    // saved choices. If the logo cannot be saved, the assertion leaves view and frame null; the
    // test body is then skipped, and TearDown still copes with the null frame.
    void SetUp() override {
        test::GuiApp();
        ASSERT_TRUE(test::SaveLogo(logo));
        view = new GangView;
        view->SetConfigPath(dir / "config.ini");
        view->SetStationProgram(QStringLiteral(VELMORA_FAKE_STATION));
        view->OnInitialUpdate();
        frame = std::make_unique<GangFrame>(view);
        view->PathEdit()->setText(QString::fromStdString(logo));
        frame->show();
    }

    // Runs before the members are destroyed, so the window goes while the box watch, the
    // environment variable and the folder still exist. Left to the destructors, boxes would go
    // before frame.
    void TearDown() override {
        // Whatever a test left running is ended with the window.
        frame.reset();
    }

    // The stand-in on COMn does mode ("write", "fail", "hang", "error").
    void Station(int index, int com, const std::string& mode = "write") {
        // The port list is empty, yet the tile still takes com as its port; 0 stands for no port
        // chosen.
        view->Tile(index)->ListPorts({}, com);
        // The temporary stream is closed at the end of this statement, so the mode is on disk
        // before a station can be started. A later call for the same port replaces the old mode.
        std::ofstream(dir / ("COM" + std::to_string(com))) << mode;
    }
    std::vector<std::string> Log(int com) {
        return Lines(dir / ("COM" + std::to_string(com) + ".log"));
    }
    const StationState& State(int index) { return view->Runner(index)->State(); }
    // qWaitFor handles Qt events between checks, so station output and process exits reach the
    // runners while a test waits; a plain sleep would leave the counters still. It returns false
    // on timeout, hence the ASSERT_TRUE around the calls.
    bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
        return QTest::qWaitFor(done, ms);
    }
    // Reads the tile's palette, not its painted pixels, and wants exactly pure red.
    bool TileIsRed(int index) {
        return view->Tile(index)->palette().color(QPalette::Window) == QColor(255, 0, 0);
    }

    // First: the watch of the boxes needs the application.
    QApplication& app = test::GuiApp();
    // Must stay above stations and logo: members are built in order of declaration, and both of
    // those take their value from dir.
    test::TempDir dir;
    test::ScopedEnv stations{"VELMORA_FAKE_STATIONS", dir.Path().string()};
    std::string logo = dir / "logo.bmp";
    GangView* view = nullptr;
    std::unique_ptr<GangFrame> frame;
    test::ModalWatch boxes;
};

TEST_F(GangWindowTest, StartAllRunsEveryStationAndStopAllFinishesTheBoardsInHand) {
    for (int i = 0; i < 4; ++i)
        Station(i, i + 1);
    view->StartAllButton()->click();
    // Two boards from each of the four show that a station goes on to a next board by itself
    // before the stop comes.
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (State(i).Written() < 2) return false;
        return true;
    }));
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(State(i).Phase(), StationPhase::NotStarted);  // tiles without a port
    view->StopAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> log = Log(i + 1);
        EXPECT_EQ(State(i).Phase(), StationPhase::Stopped) << i;
        // Every board the station finished is counted, once; the board in
        // hand when the stop came was finished.
        EXPECT_EQ(State(i).Written(), Count(log, R"("written":true)")) << i;
        ASSERT_FALSE(log.empty());
        // The end event as last line shows that the station finished by itself and was not killed.
        EXPECT_NE(log.back().find(R"("event":"end")"), std::string::npos) << i;
        // A whole board logs thirteen progress lines, so two boards give 26 and remainder 0, while
        // a third one left after five would give 31 and remainder 5.
        EXPECT_EQ(Count(log, R"("event":"progress")") % 13, 0) << "a board cut short on " << i;
        const QString counters = view->Tile(i)->Counters()->text();
        EXPECT_TRUE(counters.contains(QStringLiteral("已写入：%1").arg(State(i).Written())))
            << counters.toStdString();
        EXPECT_TRUE(counters.contains(QStringLiteral("0.3 秒"))) << counters.toStdString();
        EXPECT_EQ(view->Tile(i)->Button()->text(), QString::fromUtf8(kTextStart));
        EXPECT_EQ(view->Tile(i)->NoteLine()->text(), QString::fromUtf8(kTextStopped));
    }
    EXPECT_TRUE(boxes.All().empty());
}

TEST_F(GangWindowTest, AFailedBoardTurnsItsTileRedWithThePromptWhileTheOthersGoOn) {
    Station(0, 1);
    Station(1, 2, "fail");
    view->StartAll();
    // Waits for the prompt as well as the count, because the checks below read texts that need
    // both.
    ASSERT_TRUE(WaitFor([&] { return State(1).Failed() == 1 && !State(1).Prompt().empty(); }));
    const int before = State(0).Written();
    // Two more boards, not one: the first may have been in hand already when the failure was seen.
    // With before at 3, reaching 5 shows that station 0 began another board afterwards.
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= before + 2; }));
    EXPECT_TRUE(TileIsRed(1));
    EXPECT_FALSE(TileIsRed(0));
    EXPECT_EQ(view->Tile(1)->NoteLine()->text(), QStringLiteral("协议：MODBUS 串口：COM2"));
    EXPECT_TRUE(view->Tile(1)->NoteLine()->isVisible());
    EXPECT_EQ(view->Tile(1)->Banner()->text(), QStringLiteral("写入失败，请插入新板卡... ..."));
    EXPECT_EQ(State(1).Phase(), StationPhase::Running);  // it waits for the next board
    EXPECT_TRUE(boxes.All().empty()) << "no box per station";
}

TEST_F(GangWindowTest, AKilledStationSaysSoAndStartsAgainWithoutDisturbingTheOthers) {
    Station(0, 1);
    Station(1, 2);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1 && State(1).Written() >= 1; }));
    const int counted = State(0).Written();
    // SIGKILL cannot be caught, so the station has no chance to log an end or report one; the
    // runner has to conclude it from the process being gone.
    ASSERT_EQ(::kill(static_cast<pid_t>(view->Runner(0)->ProcessId()), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return !view->Runner(0)->Active(); }));
    EXPECT_EQ(State(0).Phase(), StationPhase::Unexpected);
    EXPECT_EQ(view->Tile(0)->Banner()->text(), QString::fromUtf8(kTextStoppedUnexpectedly));
    // Boards reported before the kill must not be lost from the count. It may be above counted, as
    // a board can finish between that reading and the kill, so the next check allows more.
    EXPECT_EQ(State(0).Written(), Count(Log(1), R"("written":true)"));
    EXPECT_GE(State(0).Written(), counted);
    const int other = State(1).Written();
    ASSERT_TRUE(WaitFor([&] { return State(1).Written() >= other + 2; }));

    const int before = State(0).Written();
    view->Tile(0)->Button()->click();
    // One board above the old count can come only from the new process, since the killed one can
    // add nothing more.
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= before + 1; }));
    EXPECT_EQ(State(0).Phase(), StationPhase::Running);
    EXPECT_TRUE(view->Tile(0)->NoteLine()->text().isEmpty());
}

TEST_F(GangWindowTest, AStopNotAnsweredInTimeEndsTheStation) {
    // Shortens the time a stop may go unanswered, so that the "hang" station is ended after 400 ms
    // and the 5 second wait below is ample.
    view->SetStopWaitMs(400);
    Station(0, 1, "hang");
    Station(1, 2);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1 && State(1).Written() >= 1; }));
    view->StopStation(0);
    // Checked with no wait in between: StopStation must change the phase and disable the button
    // before it returns, not when the station reacts.
    EXPECT_EQ(State(0).Phase(), StationPhase::Stopping);
    EXPECT_FALSE(view->Tile(0)->Button()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !view->Runner(0)->Active(); }, 5000));
    EXPECT_EQ(State(0).Phase(), StationPhase::Unanswered);
    EXPECT_EQ(view->Tile(0)->Banner()->text(), QString::fromUtf8(kTextStopUnanswered));
    EXPECT_EQ(State(1).Phase(), StationPhase::Running);
}

TEST_F(GangWindowTest, RefusalsComeBeforeAnythingStarts) {
    const std::string wrongSize = dir / "wide.bmp";
    ASSERT_TRUE(test::SaveLogo(wrongSize, 130, 48));
    // Each row spoils one thing in an otherwise good setup and names the text expected for it.
    // MODBUS device addresses end at 247, so 248 is the first one too high. The lambdas capture by
    // reference and run in the loop below, while wrongSize is still alive.
    const struct {
        const char* what;
        std::function<void()> setUp;
        QString text;
        bool aloneToo;  // station 1 started alone is refused as well
    } cases[] = {
        {"no port", [&] { Station(0, 0), Station(1, 0); }, QString::fromUtf8(kTextChoosePort),
         true},
        {"the same port twice", [&] { Station(1, 1); },
         QString::fromUtf8(kTextPortTwice).arg(1).arg(2), false},
        {"no logo", [&] { view->PathEdit()->clear(); }, QString::fromUtf8(kTextChooseBitmap), true},
        {"a logo of the wrong size",
         [&] { view->PathEdit()->setText(QString::fromStdString(wrongSize)); },
         QString::fromUtf8(LogoErrorText(LogoError::kWrongSize)), true},
        {"an address out of range", [&] { view->AddressEdit()->setText(QStringLiteral("248")); },
         QString::fromUtf8(kTextBadAddress), true},
    };
    for (const auto& c : cases) {
        // Ports, logo and address are put back to good values first, as a row's change would
        // otherwise last into the next one and bring up the wrong refusal.
        Station(0, 1);
        Station(1, 2);
        view->PathEdit()->setText(QString::fromStdString(logo));
        view->AddressEdit()->setText(QStringLiteral("1"));
        c.setUp();
        boxes.Clear();
        // Skipped for the doubled port, which is a clash between two stations: station 1 alone has
        // a valid port there.
        if (c.aloneToo) view->StartStation(0);
        view->StartAll();
        ASSERT_FALSE(boxes.All().empty()) << c.what;
        // Rows with aloneToo can leave a box from each of the two starts, so all boxes seen are
        // compared, not just the first.
        for (const auto& seen : boxes.All()) {
            EXPECT_EQ(seen.text, c.text) << c.what;
            EXPECT_EQ(seen.title, QStringLiteral("错误")) << c.what;
        }
        EXPECT_FALSE(view->AnyActive()) << c.what;
    }
}

TEST_F(GangWindowTest, AStationThatCannotOpenItsPortSaysWhy) {
    Station(0, 1, "error");
    Station(1, 2);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] { return !view->Runner(0)->Active() && State(1).Written() >= 1; }));
    EXPECT_EQ(State(0).Phase(), StationPhase::CannotStart);
    // The note keeps the reason on one line, while the banner breaks the line after the colon.
    EXPECT_EQ(State(0).Note(), std::string(kTextCannotStart) + "：COM1 无法打开");
    EXPECT_EQ(view->Tile(0)->Banner()->text(),
              QString::fromUtf8(kTextCannotStart) + QStringLiteral("：\nCOM1 无法打开"));
    EXPECT_EQ(State(1).Phase(), StationPhase::Running);
}

TEST_F(GangWindowTest, ClosingWaitsForEveryStationsBoardInHandThenTheWindowGoes) {
    Station(0, 1);
    Station(2, 3);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1 && State(2).Written() >= 1; }));
    // close() returns false because the close is put off, not dropped: the window stays visible
    // with its buttons disabled until the stations are done.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(view->StartAllButton()->isEnabled());
    EXPECT_FALSE(view->Tile(0)->Button()->isEnabled());
    EXPECT_FALSE(view->Notices()->Text(NoticeLine::Topic::Closing).isEmpty());
    // A second request while the stations finish: refused at once, no wait.
    EXPECT_FALSE(frame->close());
    // A start during closing must have no effect; stations begun again here would keep the window
    // from going.
    view->StartAll();
    // No third close is requested, so the window has to hide by itself once the last station ends.
    ASSERT_TRUE(WaitFor([&] { return !frame->isVisible(); }));
    for (const int com : {1, 3}) {
        const std::vector<std::string> log = Log(com);
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(R"("event":"end")"), std::string::npos) << com;
        EXPECT_EQ(Count(log, R"("event":"progress")") % 13, 0) << "a board cut short on " << com;
    }
    // The states can still be read here because closing hides the window, while the fixture's
    // frame pointer keeps it alive until TearDown.
    EXPECT_EQ(State(0).Phase(), StationPhase::Stopped);
    EXPECT_EQ(State(2).Phase(), StationPhase::Stopped);
}

TEST_F(GangWindowTest, TheStationsPortsAndTheSharedChoicesAreKept) {
    Station(0, 3);
    Station(5, 7);
    // The signals are emitted by hand in place of a user's choice, to have the ports saved.
    emit view->Tile(0)->PortChosen();
    emit view->Tile(5)->PortChosen();
    view->ProtocolBox()->setCurrentIndex(view->ProtocolBox()->findData(kProtocolHart));
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to emit it.
    emit view->ProtocolBox()->activated(view->ProtocolBox()->currentIndex());
    EXPECT_FALSE(view->BaudBox()->isEnabled());
    // The keys count from 1 and the tiles from 0: tile 0 is saved as PORT1 and tile 5 as PORT6.
    EXPECT_EQ(ReadConfigValue(kSectionGang, "PORT1", dir / "config.ini"), "3");
    EXPECT_EQ(ReadConfigValue(kSectionGang, "PORT6", dir / "config.ini"), "7");

    // A second view on the same config file stands for the next run of the program; tile 1, for
    // which no port was saved, must come back as 0.
    GangView again;
    again.SetConfigPath(dir / "config.ini");
    again.OnInitialUpdate();
    EXPECT_EQ(again.Tile(0)->ComNumber(), 3);
    EXPECT_EQ(again.Tile(5)->ComNumber(), 7);
    EXPECT_EQ(again.Tile(1)->ComNumber(), 0);
    EXPECT_EQ(again.ProtocolBox()->currentData().toInt(), kProtocolHart);

    // A HART station is started without the MODBUS line's choices.
    view->StartStation(0);
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1; }));
    const std::vector<std::string> log = Log(3);
    // The whole argument line is compared, so a leftover baud rate or address option would fail
    // the test, as would a change in the order of options.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(
        log.front(),
        "args: --auto --keep-going --events --lang zh_CN --protocol hart --switch on --logo " +
            logo + " --logo-sha256 " + FrameSha256(logo) + " --port COM3");
}

// While any station runs, no shared choice can be changed, and a station
// started meanwhile writes the logo the others write and the window shows:
// a logo file changed on disk is refused until every station has stopped.
TEST_F(GangWindowTest,
       TheSharedChoicesAreLockedWhileAStationRunsAndEveryStationWritesTheShownLogo) {
    int chooserCalls = 0;
    view->SetFileChooser([&] {
        ++chooserCalls;
        return QString::fromStdString(logo);
    });
    Station(0, 1);
    Station(1, 2);
    // Taken before the file is overwritten below, as FrameSha256 reads the disk anew at each call.
    const std::string first = FrameSha256(logo);
    QTest::mouseClick(view->Tile(0)->Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1; }));

    auto* choose = view->findChild<QPushButton*>(QStringLiteral("chooseBitmap"));
    ASSERT_NE(choose, nullptr);
    const QList<QWidget*> shared = {view->ProtocolBox(), view->BaudBox(),  view->AddressEdit(),
                                    view->SwitchBox(),   view->PathEdit(), choose};
    for (QWidget* control : shared)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The click and the typed key go to disabled controls and must be ignored: the chooser is not
    // called and the path stays as it was.
    QTest::mouseClick(choose, Qt::LeftButton);
    view->PathEdit()->setFocus();
    QTest::keyClicks(view->PathEdit(), QStringLiteral("x"));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(view->PathEdit()->text().toStdString(), logo);
    // Kept as an image of its own, so the preview can be compared with it after the file and later
    // the label have changed.
    const QImage shown = view->LogoPreview()->pixmap().toImage();

    // Another picture under the same name: the second station is refused.
    QImage other(128, 48, QImage::Format_Mono);
    other.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Index 0 is black in the colour table, so this is an all-black picture of a valid size; the
    // refusal below is therefore about the changed content, not the format.
    other.fill(0);
    ASSERT_TRUE(other.save(QString::fromStdString(logo), "BMP"));
    boxes.Clear();
    QTest::mouseClick(view->Tile(1)->Button(), Qt::LeftButton);
    // Exactly one box, and fatal if not, because the next line takes element 0.
    ASSERT_EQ(boxes.All().size(), 1u);
    EXPECT_EQ(boxes.All()[0].text, QString::fromUtf8(kTextLogoChangedWhileRunning));
    EXPECT_EQ(State(1).Phase(), StationPhase::NotStarted);
    EXPECT_EQ(view->LogoPreview()->pixmap().toImage(), shown);
    // Station 0 was given the hash of the old picture, the one still shown. The spaces around the
    // option and its value make the match cover the whole hash.
    EXPECT_NE(Log(1).front().find(" --logo-sha256 " + first + " "), std::string::npos)
        << Log(1).front();

    // Once every station has stopped the choices are free again, and the next
    // start takes the file as it now is, shown and written alike.
    view->StopAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
    for (QWidget* control : shared)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    QTest::mouseClick(view->Tile(1)->Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return State(1).Written() >= 1; }));
    EXPECT_NE(Log(2).front().find(" --logo-sha256 " + FrameSha256(logo) + " "), std::string::npos)
        << Log(2).front();
    // Guards the checks before it: if both pictures had the same frame, the new start would prove
    // nothing.
    EXPECT_NE(FrameSha256(logo), first);
    EXPECT_NE(view->LogoPreview()->pixmap().toImage(), shown);
    // With station 1 running, the shared choices are locked once more.
    EXPECT_FALSE(view->ProtocolBox()->isEnabled());
}

}  // namespace
// The gang window made in English (velmora --gang --lang en): its texts, its
// refusals, and its stations given the language.
class GangWindowInEnglishTest : public GangWindowTest {
  protected:
    // The language is set before the base builds the window, so that the texts made during
    // construction are already English.
    void SetUp() override {
        text::SetLanguage(text::Language::kEnglish);
        GangWindowTest::SetUp();
    }
    // The window goes first and the language is put back after it, so later tests in the same
    // process find Chinese texts again.
    void TearDown() override {
        GangWindowTest::TearDown();
        text::SetLanguage(text::Language::kChinese);
    }
};

TEST_F(GangWindowInEnglishTest, TextsRefusalsAndStationsInEnglish) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora V2.0 gang"));
    EXPECT_EQ(view->StartAllButton()->text(), QStringLiteral("Start all"));
    EXPECT_EQ(view->Tile(0)->findChild<QPushButton*>()->text(), QStringLiteral("Start"));
    // Start all with no station: the refusal in English.
    view->StartAllButton()->click();
    // No port has been given to any tile yet, so the start is refused for want of one.
    ASSERT_TRUE(WaitFor([&] { return !boxes.All().empty(); }));
    EXPECT_EQ(boxes.All().front().text, QStringLiteral("Please choose a port!"));

    Station(0, 3);
    view->StartStation(0);
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1; }));
    const std::vector<std::string> log = Log(3);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.front().find(" --lang en "), std::string::npos) << log.front();
    // The same button that read "Start" before now offers the stop, so its text follows the
    // station's state in English too.
    EXPECT_EQ(view->Tile(0)->findChild<QPushButton*>()->text(), QStringLiteral("Stop"));
}

}  // namespace velmora
