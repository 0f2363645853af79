// The gang window with real stations: velmora-cli processes against
// velmora-board-sim boards on pseudo-terminals, MODBUS at 38400 baud so that
// a board takes a fraction of a second. Four stations write byte-exact; a
// failed board on one while the others go on; a station killed mid-board and
// started again; a pulled adapter on one; closing the window while every
// station writes; two HART stations at the line's real pace; SIGTERM to a
// velmora --gang process while its stations write.
#include <gtest/gtest.h>
#include <signal.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "../cli/CliFixture.h"
#include "GuiTestApp.h"
#include "LockHeld.h"
#include "ModalWatch.h"
#include "controls/CColorStaticST.h"
#include "gangview/GangFrame.h"
#include "gangview/GangView.h"
#include "gangview/StationRunner.h"
#include "gangview/StationTile.h"
#include "job/NewJob.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

using namespace gang;  // the station's state and its texts

using test::Child;
constexpr int kStations = 4;
constexpr int kWaitMs = 30'000;  // generous: a board at 38400 baud takes well under a second

class GangWindowSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        ASSERT_TRUE(test::WriteBytes(logo, test::BuildBmp(test::MonoRecipe(test::LogoDot))));
        view = new GangView;
        view->SetConfigPath(dir / "config.ini");
        view->SetStationProgram(QStringLiteral(VELMORA_CLI));
        view->OnInitialUpdate();
        frame = std::make_unique<GangFrame>(view);
        view->PathEdit()->setText(QString::fromStdString(logo));
        view->BaudBox()->setCurrentIndex(view->BaudBox()->findData(38400));
        frame->show();
    }
    void TearDown() override { frame.reset(); }

    // The board of station index on COM(index + 1), with its own board commands.
    void StartBoard(int index, std::vector<std::string> commands = {}) {
        std::vector<std::string> args = {"--protocol", "modbus",
                                         "--baud",     "38400",
                                         "--link",     dir / ("com" + std::to_string(index + 1)),
                                         "--logo-out", Pbm(index)};
        if (hart)
            args = {"--protocol", "hart",    "--link", dir / ("com" + std::to_string(index + 1)),
                    "--logo-out", Pbm(index)};
        for (const std::string& command : commands) {
            args.push_back("--board");
            args.push_back(command);
        }
        sims[index] = std::make_unique<Child>("board " + std::to_string(index + 1));
        ASSERT_TRUE(sims[index]->Start(VELMORA_BOARD_SIM, args));
        ASSERT_TRUE(
            test::StartsWith(sims[index]->WaitForPrefix("ready ", test::kStartMs), "ready "));
        view->Tile(index)->ListPorts({}, index + 1);
    }
    std::string Pbm(int index) const {
        return dir / ("board" + std::to_string(index + 1) + ".pbm");
    }
    const StationState& State(int index) { return view->Runner(index)->State(); }
    bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
        return QTest::qWaitFor(done, ms);
    }
    // The board took the logo, dot for dot, and was switched on.
    void ExpectLogoOn(int index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(sims[index]->WaitForLine("logo written to " + Pbm(index), test::kStartMs))
            << sims[index]->Transcript();
        ASSERT_TRUE(sims[index]->WaitForLine("switch 1", test::kStartMs));
        const auto dots = test::PbmDots(test::ReadFile(Pbm(index)));
        ASSERT_TRUE(dots.has_value());
        EXPECT_TRUE(*dots == test::ExpectedDots()) << "the board's logo differs from the bitmap";
    }

    // First: the watch of the boxes needs the application.
    QApplication& app = test::GuiApp();
    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    std::string logo = dir / "logo.bmp";
    std::array<std::unique_ptr<Child>, kStations> sims;
    GangView* view = nullptr;
    std::unique_ptr<GangFrame> frame;
    test::ModalWatch boxes;
    bool hart = false;  // HART boards at their own 1200 baud
};

TEST_F(GangWindowSimTest, FourStationsWriteTheirBoardsAndStopAllEndsThem) {
    for (int i = 0; i < kStations; ++i)
        StartBoard(i);
    view->StartAllButton()->click();
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < kStations; ++i)
            if (State(i).Written() < 1) return false;
        return true;
    }));
    for (int i = 0; i < kStations; ++i) {
        ExpectLogoOn(i);
        EXPECT_EQ(view->Tile(i)->Banner()->text(), QStringLiteral("写入成功，请插入新板卡... ..."));
        EXPECT_TRUE(State(i).LastDurationMs().has_value());
    }
    // The next board on station 2 only: it is written once, after the first
    // was taken off.
    ASSERT_EQ(sims[1]->Ask("remove"), "ok board removed");
    ASSERT_TRUE(WaitFor(
        [&] { return view->Tile(1)->Banner()->text() == QStringLiteral("请插入新板卡... ..."); }));
    ASSERT_EQ(sims[1]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitFor([&] { return State(1).Written() == 2; }));
    ExpectLogoOn(1);
    view->StopAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
    for (int i = 0; i < kStations; ++i) {
        EXPECT_EQ(State(i).Phase(), StationPhase::Stopped) << i;
        EXPECT_EQ(State(i).Written(), i == 1 ? 2 : 1) << i;
        EXPECT_EQ(State(i).Failed(), 0) << i;
    }
    EXPECT_TRUE(boxes.All().empty());
}

// velmora --gang --job: every station writes the job, and all of them count
// toward its one quantity; once it is made, every station stops.
TEST_F(GangWindowSimTest, TheStationsOfAJobCountTowardItsOneQuantity) {
    job::Job draft;
    draft.name = "Gang 3";
    draft.baud = 38400;
    draft.quantity = 3;
    const std::string jobPath = dir / "gang-3.vjob";
    ASSERT_EQ(job::WriteNewJob(draft, logo, jobPath, true).error, job::NewJobError::kNone);
    frame.reset();
    // A velmora-cli of the test's own: its config.ini and record file are
    // those of the window, apart from every other test's stations.
    const std::string cli = dir / "velmora-cli";
    std::filesystem::copy_file(VELMORA_CLI, cli);
    view = new GangView;
    view->SetConfigPath(dir / "config.ini");
    view->SetStationProgram(QString::fromStdString(cli));
    view->SetJob(jobPath);
    view->OnInitialUpdate();
    frame = std::make_unique<GangFrame>(view);
    frame->show();
    ASSERT_NE(view->Job(), nullptr);
    EXPECT_TRUE(
        frame->windowTitle().startsWith(QStringLiteral("Velmora V2.0 多工位 - 作业: Gang 3 (")));
    EXPECT_FALSE(view->BaudBox()->isEnabled());
    EXPECT_EQ(view->BaudBox()->currentData().toInt(), 38400);
    EXPECT_FALSE(view->PathEdit()->isEnabled());
    EXPECT_EQ(view->JobLine()->text(), QStringLiteral("本作业已写入 0 / 3"));

    for (int i = 0; i < 2; ++i)
        StartBoard(i);
    view->StartAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() == 1 && State(1).Written() == 1; }))
        << view->Tile(0)->Banner()->text().toStdString() << " / "
        << view->Tile(1)->Banner()->text().toStdString();
    ExpectLogoOn(0);
    ExpectLogoOn(1);
    EXPECT_TRUE(view->AnyActive());  // 2 of 3: the stations wait for boards
    // The third board, on station 1, makes the quantity: both stations stop.
    ASSERT_EQ(sims[0]->Ask("remove"), "ok board removed");
    ASSERT_TRUE(WaitFor(
        [&] { return view->Tile(0)->Banner()->text() == QStringLiteral("请插入新板卡... ..."); }));
    ASSERT_EQ(sims[0]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
    EXPECT_EQ(view->JobWritten(), 3);
    EXPECT_EQ(view->JobLine()->text(), QStringLiteral("本作业已写入 3 / 3（已完成）"));
    // The job is done: nothing starts again.
    EXPECT_TRUE(boxes.All().empty());
    view->StartAllButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !boxes.All().empty(); }));
    EXPECT_TRUE(boxes.All().front().text.startsWith(QStringLiteral("本作业已完成")));
    EXPECT_FALSE(view->AnyActive());
    EXPECT_EQ(State(0).Written() + State(1).Written(), 3);
}

TEST_F(GangWindowSimTest, AFailedBoardTurnsItsTileRedWhileTheOthersGoOn) {
    const struct {
        const char* board;
        QString banner;
    } kinds[] = {
        {"exception logo 2", QStringLiteral("板卡不支持")},
        {"stop-after-blocks 5", QStringLiteral("写入失败，请插入新板卡... ...")},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.board);
        StartBoard(0);
        StartBoard(1, {kind.board});
        view->StartAll();
        ASSERT_TRUE(WaitFor([&] { return State(1).Failed() == 1 && State(0).Written() >= 1; }));
        EXPECT_TRUE(view->Tile(1)->Banner()->text().startsWith(kind.banner))
            << view->Tile(1)->Banner()->text().toStdString();
        EXPECT_EQ(view->Tile(1)->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_FALSE(view->Tile(1)->NoteLine()->text().isEmpty());
        EXPECT_EQ(State(1).Phase(), StationPhase::Running);  // waits for the board to go
        ExpectLogoOn(0);
        // The failed board off, and a good one on.
        ASSERT_EQ(sims[1]->Ask("remove"), "ok board removed");
        ASSERT_EQ(sims[1]->Ask("normal"), "ok faults cleared");
        ASSERT_TRUE(WaitFor([&] { return State(1).Banner() == BannerState::Idle; }));
        // Red until the next board starts.
        EXPECT_EQ(view->Tile(1)->palette().color(QPalette::Window), QColor(255, 0, 0));
        ASSERT_EQ(sims[1]->Ask("insert"), "ok board inserted");
        ASSERT_TRUE(WaitFor([&] { return State(1).Written() >= 1; }));
        EXPECT_NE(view->Tile(1)->palette().color(QPalette::Window), QColor(255, 0, 0));
        ExpectLogoOn(1);
        view->StopAll();
        ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
        EXPECT_EQ(State(1).Failed(), 1);
        EXPECT_TRUE(boxes.All().empty()) << "no box per station";
        // Fresh counters for the next kind.
        frame.reset();
        SetUp();
    }
}

// A station killed in the middle of a board: the board it held counts as
// failed on its tile and is recorded so (the station itself cannot), and the
// station starts again.
TEST_F(GangWindowSimTest, AStationKilledMidBoardCanBeStartedAgain) {
    StartBoard(0, {"stop-after-blocks 3"});  // the board in hand waits, unanswered
    StartBoard(1);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] { return State(0).Progress() >= 3; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(view->Runner(0)->ProcessId()), SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return !view->Runner(0)->Active(); }));
    EXPECT_EQ(State(0).Phase(), StationPhase::Unexpected);
    EXPECT_TRUE(State(0).BoardLost());
    EXPECT_EQ(State(0).Failed(), 1);
    EXPECT_EQ(State(0).Written(), 0);
    EXPECT_TRUE(view->Tile(0)->Counters()->text().contains(QStringLiteral("失败：1")))
        << view->Tile(0)->Counters()->text().toStdString();
    // Recorded by the window, as failed, with the logo the station was given.
    const std::string records = dir / "records.sqlite";
    std::vector<std::string> rows;
    ASSERT_TRUE(WaitFor([&] {
        Child list{"velmora-cli records"};
        if (!list.Start(VELMORA_CLI, {"records", "--record", records, "--result", "12", "--csv"}))
            return false;
        rows = list.Rest(test::kStartMs);
        return list.Exit(test::kStartMs) == 0 && rows.size() == 2;
    }));
    EXPECT_NE(rows[1].find(",COM1,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("工位意外停止，当前板卡未写完"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find(logo), std::string::npos) << rows[1];

    ASSERT_TRUE(WaitFor([&] { return State(1).Written() >= 1; }));
    ExpectLogoOn(1);
    // The system closed the killed station's port: it starts again and writes.
    ASSERT_EQ(sims[0]->Ask("normal"), "ok faults cleared");
    view->Tile(0)->Button()->click();
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() >= 1; }));
    ExpectLogoOn(0);
    EXPECT_EQ(State(0).Failed(), 1);
    EXPECT_EQ(State(1).Written(), 1) << "the other station's board counted once";
}

TEST_F(GangWindowSimTest, APulledAdapterOnOneStationWaitsAndResumesWhileTheOthersGoOn) {
    StartBoard(0);
    StartBoard(1);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sims[i]->Ask("remove"), "ok board removed");
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] {
        return State(0).Banner() == BannerState::Idle && State(1).Banner() == BannerState::Idle;
    }));
    ASSERT_EQ(sims[0]->Ask("lose-adapter"), "ok adapter lost");
    ASSERT_TRUE(WaitFor([&] { return State(0).Note() == kTextPortLost; }));
    EXPECT_EQ(view->Tile(0)->NoteLine()->text(), QString::fromUtf8(kTextPortLost));
    // The other station writes meanwhile.
    ASSERT_EQ(sims[1]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitFor([&] { return State(1).Written() == 1; }));
    ExpectLogoOn(1);
    ASSERT_TRUE(test::StartsWith(sims[0]->Ask("restore-adapter"), "ok adapter restored"));
    ASSERT_TRUE(WaitFor([&] { return State(0).Note().empty(); }));
    ASSERT_EQ(sims[0]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitFor([&] { return State(0).Written() == 1; }));
    ExpectLogoOn(0);
    EXPECT_EQ(State(0).Phase(), StationPhase::Running);
    EXPECT_EQ(State(0).Failed(), 0);
}

TEST_F(GangWindowSimTest, ClosingWhileEveryStationWritesFinishesTheBoardsInHand) {
    for (int i = 0; i < kStations; ++i)
        StartBoard(i);
    view->StartAll();
    ASSERT_TRUE(WaitFor([&] {
        for (int i = 0; i < kStations; ++i)
            if (State(i).Progress() < 1 && State(i).Written() < 1) return false;
        return true;
    }));
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->close());
    ASSERT_TRUE(WaitFor([&] { return !frame->isVisible(); }));
    for (int i = 0; i < kStations; ++i) {
        EXPECT_EQ(State(i).Phase(), StationPhase::Stopped) << i;
        EXPECT_EQ(State(i).Written(), 1) << i;
        ExpectLogoOn(i);
    }
}

TEST_F(GangWindowSimTest, HartStationsWriteTheirBoardsAtTheLinesOwnPace) {
    hart = true;
    view->ProtocolBox()->setCurrentIndex(view->ProtocolBox()->findText(QStringLiteral("HART")));
    for (int i = 0; i < 2; ++i)
        StartBoard(i);
    view->StartAll();
    // About 13 s a board at 1200 baud, both at once.
    ASSERT_TRUE(
        WaitFor([&] { return State(0).Written() == 1 && State(1).Written() == 1; }, 120'000));
    for (int i = 0; i < 2; ++i) {
        ExpectLogoOn(i);
        EXPECT_EQ(view->Tile(i)->Banner()->text(), QStringLiteral("写入成功，请插入新板卡... ..."));
        EXPECT_EQ(State(i).Failed(), 0) << i;
    }
    view->StopAll();
    ASSERT_TRUE(WaitFor([&] { return !view->AnyActive(); }));
    EXPECT_TRUE(boxes.All().empty());
}

// Whether some process runs the program at path (its /proc/PID/exe).
bool AnyProcessRuns(const std::filesystem::path& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) == path) return true;
    }
    return false;
}

// velmora --gang itself, with an operator's finger on "全部开始"
// (OperatedVelmora.cpp), copied with velmora-cli into a folder of its own so
// that config.ini and the records are the test's. SIGTERM while both stations
// write: each board in hand is finished, then every process ends.
TEST_F(GangWindowSimTest, SigtermToTheGangProcessFinishesTheBoardsInHandAndEndsEveryStation) {
    frame.reset();  // this test's window is the process's
    test::TempDir bench;
    test::TempDir runtime;
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    const std::string config = bench / "config.ini";
    ASSERT_TRUE(WriteConfigValue("COMM_PARAM", "PROTOCOL", config, "0"));
    ASSERT_TRUE(WriteConfigValue("BMP_FILE", "PATH", config, logo));
    for (int i = 0; i < 2; ++i) {
        // MODBUS at its own 9600 baud: about 2.5 s a board.
        sims[i] = std::make_unique<Child>("board " + std::to_string(i + 1));
        ASSERT_TRUE(sims[i]->Start(VELMORA_BOARD_SIM,
                                   {"--protocol", "modbus", "--link",
                                    dir / ("com" + std::to_string(i + 1)), "--logo-out", Pbm(i)}));
        ASSERT_TRUE(test::StartsWith(sims[i]->WaitForPrefix("ready ", test::kStartMs), "ready "));
        ASSERT_TRUE(WriteConfigValue("GANG", "PORT" + std::to_string(i + 1), config,
                                     std::to_string(i + 1)));
    }
    std::filesystem::copy_file(VELMORA_OPERATED_EXECUTABLE, bench / "velmora");
    std::filesystem::copy_file(VELMORA_CLI, bench / "velmora-cli");

    QProcess velmora;
    velmora.start(QString::fromStdString(bench / "velmora"), {QStringLiteral("gang")});
    ASSERT_TRUE(velmora.waitForStarted(10'000));
    // Both boards are being written.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sims[i]->WaitForPrefix("identified", kWaitMs), "identified")
            << velmora.readAllStandardError().toStdString();
    ASSERT_TRUE(test::LockHeld(runtime / "Velmora"));
    velmora.terminate();  // SIGTERM
    ASSERT_TRUE(velmora.waitForFinished(kWaitMs));
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0) << velmora.readAllStandardError().toStdString();
    for (int i = 0; i < 2; ++i)
        ExpectLogoOn(i);
    // No station outlives the window, holding its port.
    EXPECT_FALSE(test::LockHeld(runtime / "Velmora"));
    EXPECT_TRUE(WaitFor([&] { return !AnyProcessRuns(bench / "velmora-cli"); }));
}

}  // namespace
}  // namespace velmora
