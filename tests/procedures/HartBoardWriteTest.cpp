// Writing simulated HART boards end to end: the form's commands over a
// pseudo-terminal at 1200 baud to the simulated HART board, single writes and
// automatic runs, every outcome with its banner, the attempts of each
// command, revisions, and the adapter lost in the middle.
//
// A full logo takes about 13 s on a HART line, so only two tests write one;
// the others use the switch OFF or a board that fails early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardBench.h"
#include "LoadedMachine.h"
#include "WriteFlow.h"
#include "procedures/PortRecovery.h"
#include "write/StatusPanel.h"

using namespace velmora;
using velmora::test::BoardBench;
using velmora::test::Counter;
using velmora::test::Flow;
using velmora::test::HartRequest;
using velmora::test::Pattern;
using velmora::test::ProcessCpuMs;
using velmora::test::SingleWrite;
using velmora::test::WaitUntil;

namespace {

constexpr std::uint8_t kIdentity = 0;
constexpr std::uint8_t kDisplay = 199;
constexpr const char* kRevisionMessage = "message Application HART版本错误：不是HART5或HART7版本。";

class HartBoardWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bench.Start());
        ASSERT_TRUE(bench.StartUp());
        ASSERT_TRUE(bench.hartPort.IsOpen());
    }

    void WriteOnce() {
        SingleWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitWritersDone(60000));
    }

    // The switch OFF: no picture, one command 199 a board.
    void SwitchOff() {
        bench.SelectDisplaySwitch(0);
        bench.ui.SetText(kPathEdit, "");
    }

    BoardBench bench{BoardBench::kHart};
};

test::Bytes SwitchRequest(std::uint8_t value) {
    return {0x01, 0x44, 0x00, value};
}

}  // namespace

TEST_F(HartBoardWrite, SwitchOnSendsCommandZeroTwelveBlocksAndTheSwitch) {
    const auto frame = bench.LoadPicture(Pattern);
    WriteOnce();

    Flow middle(12, "step");
    middle.insert(middle.end(), {Counter(1), "step", "reset", BoardBench::kSucceeded});
    EXPECT_EQ(bench.Flow(), SingleWrite(13, middle));
    const auto requests = bench.HartRequests();
    ASSERT_EQ(requests.size(), 14u);
    EXPECT_EQ(requests[0].command, kIdentity);
    EXPECT_FALSE(requests[0].longAddress);
    EXPECT_TRUE(requests[0].data.empty());
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const HartRequest& block = requests[1 + i];
        EXPECT_EQ(block.command, kDisplay);
        EXPECT_TRUE(block.longAddress);
        test::Bytes expected{0x04, 0x17, static_cast<std::uint8_t>(i * 64 >> 8),
                             static_cast<std::uint8_t>(i * 64 & 0xFF)};
        expected.insert(expected.end(), frame.begin() + i * 64, frame.begin() + i * 64 + 64);
        EXPECT_EQ(block.data, expected);
    }
    EXPECT_EQ(requests[13].command, kDisplay);
    EXPECT_EQ(requests[13].data, SwitchRequest(1));

    ASSERT_EQ(bench.Logos().size(), 1u);
    EXPECT_EQ(bench.Logos()[0], frame);
    EXPECT_EQ(bench.SwitchValues(), std::vector<int>{1});
    EXPECT_EQ(WriteResult.load(), kResultNone);
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_FALSE(bench.ui.Enabled(kBaudBox)) << "HART keeps the baud box disabled";
    EXPECT_FALSE(bench.ui.Enabled(kAddressEdit));
}

TEST_F(HartBoardWrite, SwitchOffSendsCommandZeroAndTheSwitchAndCountsAfterIt) {
    SwitchOff();
    bench.ui.ClearLog();
    WriteOnce();

    // One step of two: the bar stands at half its range until the reset.
    EXPECT_EQ(bench.Flow(), SingleWrite(2, {"step", Counter(1), "reset", BoardBench::kSucceeded}));
    const auto requests = bench.HartRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].command, kIdentity);
    EXPECT_EQ(requests[1].command, kDisplay);
    EXPECT_EQ(requests[1].data, SwitchRequest(0));
    EXPECT_TRUE(bench.Logos().empty());
    EXPECT_EQ(bench.SwitchValues(), std::vector<int>{0});
    EXPECT_TRUE(bench.ControlsBack());
}

// The banner follows the board's answer; the failure prompt comes only when
// no board answers command 0, and then nothing else is sent.
TEST_F(HartBoardWrite, EachFailedSingleWriteShowsItsBanner) {
    struct Case {
        const char* name;
        const char* fault;
        int result;
        Flow flow;
        int identities;  // command 0 frames
        int displays;    // command 199 frames
    };
    const std::vector<Case> cases = {
        {"write-protected", "respond 7", kResultWriteProtected,
         SingleWrite(13, {"step", BoardBench::kWriteProtected}), 1, 1},
        {"command not implemented", "respond 64", kResultNotSupported,
         SingleWrite(13, {"step", BoardBench::kNotSupported}), 1, 1},
        {"communication error with buffer overflow", "comm-error 82", kResultCommOverflow,
         SingleWrite(13, {"step", BoardBench::kNotSupported}), 1, 1},
        // Without the overflow flag the block is tried again, then fails plainly.
        {"communication error without overflow", "comm-error 88", kResultRequestFailed,
         SingleWrite(13, {"step", BoardBench::kFailed}), 1, 2},
        // Block 1 unanswered: two attempts before any automatic run.
        {"board stops answering after one block", "stop-after-blocks 1", kResultRequestFailed,
         SingleWrite(13, {"step", "step", BoardBench::kFailed}), 1, 3},
        // WriteResult stays 0 on this path.
        {"no board answers command 0", "silent", kResultNone,
         SingleWrite(13, {"prompt 1 3", BoardBench::kFailed}), 2, 0},
    };
    bench.LoadPicture(Pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.BoardCommand("normal");
        bench.BoardCommand(c.fault);
        bench.ui.ClearLog();
        const int identitiesBefore = bench.HartCommands(kIdentity);
        const int displaysBefore = bench.HartCommands(kDisplay);
        WriteOnce();

        EXPECT_EQ(WriteResult.load(), c.result);
        EXPECT_EQ(bench.Flow(), c.flow);
        EXPECT_EQ(bench.HartCommands(kIdentity) - identitiesBefore, c.identities);
        EXPECT_EQ(bench.HartCommands(kDisplay) - displaysBefore, c.displays);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
        EXPECT_TRUE(bench.ControlsBack());
    }
    EXPECT_EQ(bench.ui.Text(kCounter), "");
}

// Command 0 and every command 199 get two attempts after program start; an
// automatic run polls with one and leaves three behind, for good.
TEST_F(HartBoardWrite, TwoAttemptsBeforeAnyAutomaticRunThreeAfterOne) {
    bench.BoardCommand("silent");
    SwitchOff();
    WriteOnce();
    EXPECT_EQ(bench.HartCommands(kIdentity), 2);

    bench.ui.ClearLog();
    const int before = bench.HartCommands(kIdentity);
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, 3));
    StopCommand(bench.form);
    ASSERT_TRUE(bench.WaitWritersDone());
    // One poll for each grey banner after the first, one attempt each.
    EXPECT_EQ(bench.HartCommands(kIdentity) - before, bench.ui.Count(BoardBench::kInsertBoard) - 1);

    const int afterRun = bench.HartCommands(kIdentity);
    WriteOnce();
    EXPECT_EQ(bench.HartCommands(kIdentity) - afterRun, 3);
    EXPECT_EQ(bench.ui.Count("prompt 1 3"), 1);

    // The same for command 199: a board that answers it with a communication
    // error that is not final.
    bench.BoardCommand("normal");
    bench.BoardCommand("comm-error 88");
    const int displays = bench.HartCommands(kDisplay);
    WriteOnce();
    EXPECT_EQ(bench.HartCommands(kDisplay) - displays, 3);
    EXPECT_EQ(WriteResult.load(), kResultRequestFailed);
}

TEST_F(HartBoardWrite, AutomaticRunWritesThreeBoardsPluggedInOneAfterAnother) {
    SwitchOff();
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    EXPECT_TRUE(bench.WaitStopEnabled());

    // Revisions 5 and 7 are both written.
    const char* revisions[] = {"revision 5", "revision 7", "revision 5"};
    for (int board = 1; board <= 3; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        bench.BoardCommand(revisions[board - 1]);
        bench.Insert();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, board));
        EXPECT_EQ(bench.ui.Text(kCounter), std::to_string(board));
        platform::SleepMs(300);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded) << "kept while the board is there";

        const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
        bench.Remove();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    }
    EXPECT_EQ(bench.SwitchValues(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());

    StopCommand(bench.form);
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Text(kCounter), "3");
}

// The adapter pulled between boards: the run says so once and waits without
// spinning; back at its path, the port is reopened and the next board
// written. Pulled while a board waits for its removal and stopped while the
// port is gone, the run ends at once.
TEST_F(HartBoardWrite, AnAutomaticRunOutlivesAPulledAdapter) {
    SwitchOff();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, 1));
    const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
    bench.Remove();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));

    bench.line.LoseAdapter();
    const std::string gone = std::string(BoardBench::kInsertBoard) + kTextPortGone;
    ASSERT_TRUE(bench.WaitForLine(gone));
    const double cpuBefore = ProcessCpuMs();
    platform::SleepMs(1000);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 200.0) << "the wait for the port spins";
    EXPECT_EQ(bench.ui.Lines("notice").size(), 1u);
    EXPECT_EQ(bench.ui.Count(gone), 1);
    EXPECT_EQ(bench.form.job.portOpen.load(), 0);

    ASSERT_TRUE(bench.line.RestoreAdapter().ok());
    bench.Insert();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, 2));
    EXPECT_EQ(bench.ui.Lines("notice").size(), 2u);
    EXPECT_EQ(bench.form.job.portOpen.load(), 1);
    EXPECT_EQ(bench.SwitchValues(), (std::vector<int>{0, 0}));

    bench.line.LoseAdapter();
    ASSERT_TRUE(bench.WaitForLine(gone, 2));
    const std::int64_t stoppedAt = platform::TickMs();
    StopCommand(bench.form);
    EXPECT_LT(platform::TickMs() - stoppedAt, 5000);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Text(kCounter), "2");
}

TEST_F(HartBoardWrite, StopWhileWaitingForABoardOrForItsRemoval) {
    SwitchOff();
    for (const bool boardThere : {false, true}) {
        SCOPED_TRACE(boardThere ? "waiting for removal" : "waiting for a board");
        boardThere ? bench.Insert() : bench.Remove();
        bench.ui.ClearLog();
        AutoWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitForLine(
            boardThere ? BoardBench::kSucceeded : BoardBench::kInsertBoard, boardThere ? 1 : 2));
        platform::SleepMs(200);
        EXPECT_TRUE(bench.WaitStopEnabled());

        bench.ui.ClearLog();
        StopCommand(bench.form);
        EXPECT_EQ(WriteThreadHandle.load(), nullptr);
        EXPECT_TRUE(bench.WaitWritersDone());
        EXPECT_TRUE(bench.ControlsBack());
        // The loop leaves the controls to the wait, which gives them back once.
        EXPECT_EQ(bench.ui.Count("enable 1003 1"), 1);
    }
    EXPECT_EQ(bench.ui.Text(kCounter), "1");
}

// A board that stops answering in the middle of the blocks ends the run by
// itself; each command had three attempts.
TEST_F(HartBoardWrite, ABoardThatStopsAnsweringEndsTheAutomaticRun) {
    bench.LoadPicture(Pattern);
    bench.BoardCommand("stop-after-blocks 1");
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitWritersDone(30000));

    EXPECT_TRUE(StopEvent(kSlot).IsSet());
    EXPECT_EQ(WriteResult.load(), kResultRequestFailed);
    EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
    EXPECT_EQ(bench.ui.BannerText(), std::string(kTextFailed) + "（自动写入已停止）");
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());
    EXPECT_EQ(bench.HartCommands(kDisplay), 1 + 3);
}

// Write-protected and not-supported boards are reported, and the run goes on
// with the next board once each is taken away.
TEST_F(HartBoardWrite, RefusingBoardsLetTheRunGoOn) {
    struct Case {
        const char* fault;
        std::string banner;
    };
    SwitchOff();
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    for (const Case& c : {Case{"respond 7", BoardBench::kWriteProtected},
                          Case{"respond 64", BoardBench::kNotSupported},
                          Case{"comm-error 82", BoardBench::kNotSupported}}) {
        SCOPED_TRACE(c.fault);
        bench.BoardCommand("normal");
        bench.BoardCommand(c.fault);
        const int shown = bench.ui.Count(c.banner);
        bench.Insert();
        ASSERT_TRUE(bench.WaitForLine(c.banner, shown + 1));
        EXPECT_NE(WriteThreadHandle.load(), nullptr) << "the run goes on";
        EXPECT_TRUE(bench.WaitStopEnabled());
        const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
        bench.Remove();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    }
    bench.BoardCommand("normal");
    bench.Insert();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded));
    EXPECT_EQ(bench.ui.Text(kCounter), "1");
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());
    StopCommand(bench.form);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
}

// A write-protected board stops the write at its first block: the bar goes
// back to 0 with the result, not only once the board has been taken away.
TEST_F(HartBoardWrite, AWriteProtectedBoardLeavesNoProgressStanding) {
    bench.LoadPicture(Pattern);
    bench.BoardCommand("respond 7");
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kWriteProtected));
    EXPECT_EQ(bench.ui.Count("step"), 1);
    EXPECT_TRUE(WaitUntil([&] { return bench.ui.ProgressPosition() == 0; }, test::kLateMs))
        << "the bar stays at " << bench.ui.ProgressPosition() << " while the board is there";
    EXPECT_NE(WriteThreadHandle.load(), nullptr) << "the run waits for the board's removal";
    StopCommand(bench.form);
    EXPECT_TRUE(bench.ControlsBack());
}

// A HART 6 device ends an automatic run with the revision message and gets
// nothing written.
TEST_F(HartBoardWrite, ARevisionSixBoardEndsTheAutomaticRun) {
    SwitchOff();
    bench.BoardCommand("revision 6");
    bench.ui.ClearLog();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitWritersDone(30000));

    // After the message the waiting banner says that nothing waits any more.
    const auto flow = bench.Flow();
    ASSERT_GE(flow.size(), 2u);
    EXPECT_EQ(flow[flow.size() - 2], kRevisionMessage);
    EXPECT_EQ(flow.back(), BoardBench::kInsertBoard + "（自动写入已停止）");
    EXPECT_EQ(bench.ui.Count(kRevisionMessage), 1);
    EXPECT_EQ(bench.HartCommands(kDisplay), 0);
    EXPECT_TRUE(StopEvent(kSlot).IsSet());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());
}

// The single write does not look at the revision: with no unique address
// learned from a HART 5 or 7 reply, command 199 is refused without traffic
// and the write fails plainly.
TEST_F(HartBoardWrite, ARevisionSixBoardIsNotRejectedInASingleWrite) {
    SwitchOff();
    bench.BoardCommand("revision 6");
    bench.ui.ClearLog();
    WriteOnce();

    EXPECT_EQ(bench.ui.Count(kRevisionMessage), 0);
    EXPECT_EQ(bench.Flow(), SingleWrite(2, {"step", "reset", BoardBench::kFailed}));
    EXPECT_EQ(WriteResult.load(), kResultRequestFailed);
    EXPECT_EQ(bench.HartCommands(kIdentity), 1);
    EXPECT_EQ(bench.HartCommands(kDisplay), 0);
    EXPECT_TRUE(bench.ControlsBack());
}

// The adapter pulled out while the blocks go out: the write fails and ends,
// and nothing keeps spinning. While it is away "单次写入" says so; once it is
// back at its path, the next "单次写入" reopens the port by itself and writes.
TEST_F(HartBoardWrite, AdapterLostInTheMiddleOfTheBlocks) {
    bench.LoadPicture(Pattern);
    SingleWriteCommand(bench.form);
    ASSERT_TRUE(WaitUntil([&] { return bench.ui.Count("step") >= 2; }, 20000));
    bench.line.LoseAdapter();
    ASSERT_TRUE(bench.WaitWritersDone(60000));

    EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
    EXPECT_EQ(bench.ui.BannerText(), kTextFailed);
    EXPECT_EQ(WriteResult.load(), kResultRequestFailed);
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());
    EXPECT_TRUE(bench.ControlsBack());

    const double cpuBefore = ProcessCpuMs();
    platform::SleepMs(1000);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 200.0) << "a thread keeps spinning";

    SwitchOff();
    const int commands = bench.HartCommands(kIdentity);
    EXPECT_TRUE(bench.SingleWriteRefusedForTheLostPort());
    ASSERT_TRUE(bench.SingleWriteReopensTheRestoredPort());
    EXPECT_EQ(bench.SwitchValues(), std::vector<int>{0});
    EXPECT_EQ(bench.HartCommands(kIdentity), commands + 1);
}
