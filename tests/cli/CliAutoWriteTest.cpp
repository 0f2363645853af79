// velmora-cli --auto against velmora-board-sim: boards plugged in one after
// another (the simulator's "insert" and "remove"), the signals that end a
// run, and the boards that end it by themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"

using namespace velmora;
using namespace velmora::test;
using Lines = std::vector<std::string>;

namespace {

// Tests compare this with the whole line that WaitForPrefix returns, so a waiting line with a
// suffix, such as the one for a lost port, does not count as the plain wait.
const std::string kWaitingLine = std::string("status: ") + kTextInsertBoard;
const std::string kSuccessLine = std::string("success: ") + kTextSucceeded;

// Drives two child processes, sim and cli, in step: a test gives sim a command, then waits for the
// line cli prints in answer. Waiting for that line before the next command keeps the two from
// racing. Lines taken by a wait no longer appear in cli.Rest(), so what Rest returns is only what
// came after the last wait.
class CliAutoWriteTest : public CliFixture {
  protected:
    // The simulator with an empty fixture, and velmora-cli waiting for a board.
    void StartEmpty(const std::string& protocol, const std::string& onOff,
                    std::vector<std::string> simExtra = {}) {
        StartSim(protocol, simExtra);
        // The board has to be out before velmora-cli starts, or its first probe could find one and
        // the waiting line would not come first.
        ASSERT_EQ(sim.Ask("remove"), "ok board removed");
        std::vector<std::string> args = WriteArgs(protocol, onOff);
        args.push_back("--auto");
        StartCli(args);
        ASSERT_EQ(cli.WaitForPrefix(kWaitingLine, kStartMs), kWaitingLine) << Transcripts();
    }
    // Takes the board away and waits until velmora-cli asks for the next one.
    void RemoveBoard() {
        ASSERT_EQ(sim.Ask("remove"), "ok board removed");
        // The new waiting line shows that velmora-cli has noticed the empty fixture. Inserting the
        // next board sooner could look like the old one still being in place.
        ASSERT_EQ(cli.WaitForPrefix(kWaitingLine, kStartMs), kWaitingLine) << Transcripts();
    }
};

}  // namespace

TEST_F(CliAutoWriteTest, WritesBoardAfterBoardAndOnSigintStopsAfterTheBoardInHand) {
    StartEmpty("modbus", "on");
    for (int board = 1; board <= 2; ++board) {
        SCOPED_TRACE(board);
        ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
        ASSERT_EQ(cli.WaitForPrefix("success: ", kModbusWriteMs), kSuccessLine) << Transcripts();
        // The success line is velmora-cli's word; this is the board's own report that the switch
        // setting arrived, checked before the board is taken away.
        ASSERT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();
        RemoveBoard();
    }
    // The third board is interrupted while its blocks are being written.
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    // Block 2 of 13 places the signal well inside the write: it has begun, and eleven blocks are
    // still to come.
    ASSERT_EQ(cli.WaitForPrefix("progress: 2/13", kModbusWriteMs), "progress: 2/13")
        << Transcripts();
    cli.Signal(platform::ChildSignal::Interrupt);
    // The exit gets the time of a whole write, because the board in hand is finished before the
    // process ends.
    const int code = cli.Exit(kModbusWriteMs);
    const Lines rest = cli.Rest(1000);
    EXPECT_EQ(code, 0) << cli.Errors(1000);
    ASSERT_GE(rest.size(), 3u);
    EXPECT_NE(std::find(rest.begin(), rest.end(), "stopping after the board in hand"), rest.end());
    EXPECT_NE(std::find(rest.begin(), rest.end(), "written: 3"), rest.end());
    // The interrupted board still gets its success line, and only the summary follows it.
    EXPECT_EQ(rest[rest.size() - 2], kSuccessLine);
    EXPECT_EQ(rest.back(), "boards written: 3, failed: 0");
    EXPECT_TRUE(sim.WaitForLine("logo complete", kStartMs));
    EXPECT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();
}

// Several empty probes pass meanwhile; the waiting line is printed once.
TEST_F(CliAutoWriteTest, SigtermWhileWaitingForABoardEndsTheRunWithStatus0) {
    StartEmpty("modbus", "off");
    // A second waiting line printed during this pause would turn up in Rest below and break the
    // exact comparison, since StartEmpty has already taken the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kStartMs), 0);
    EXPECT_EQ(cli.Rest(1000),
              (Lines{"stopping after the board in hand", "boards written: 0, failed: 0"}));
}

// "板卡不支持" is shown, the board is taken away and the run goes on.
TEST_F(CliAutoWriteTest, ABoardThatIsNotSupportedDoesNotEndTheRun) {
    StartEmpty("modbus", "on", {"--board", "exception logo 2"});
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    // The whole line is compared, so this also checks that the banner lacks the suffix saying
    // automatic writing has stopped.
    ASSERT_EQ(cli.WaitForPrefix("failure: ", kModbusWriteMs), "failure: 板卡不支持")
        << Transcripts();
    RemoveBoard();
    // The fault outlives the removal of the board, so it is cleared while the fixture is empty and
    // the next board answers normally.
    ASSERT_EQ(sim.Ask("normal"), "ok faults cleared");
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    ASSERT_EQ(cli.WaitForPrefix("success: ", kModbusWriteMs), kSuccessLine) << Transcripts();
    cli.Signal(platform::ChildSignal::Interrupt);
    // Status 0 although one board failed: a run ended by the signal reports the failure in its
    // summary, not in its exit status.
    EXPECT_EQ(cli.Exit(kStartMs), 0);
    const Lines rest = cli.Rest(1000);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), "boards written: 1, failed: 1");
}

// No signal is sent in any of these cases, so the exit itself shows that velmora-cli gave up on
// its own.
TEST_F(CliAutoWriteTest, ABoardThatFailsOrAWrongHartRevisionEndsTheRunByItself) {
    struct Case {
        std::string protocol;
        std::string boardCommand;
        int exitCode;
        std::string lastBanner;
        std::string message;  // on standard error
        std::string summary;
    };
    const std::string stopped = "（自动写入已停止）";
    // The two MODBUS cases count the board as failed. The HART revision is refused with the
    // waiting banner still showing, so that board counts as neither written nor failed.
    const std::vector<Case> cases = {
        {"modbus", "silent identify", 9, std::string("failure: ") + kTextFailed + stopped, "",
         "boards written: 0, failed: 1"},
        {"modbus", "stop-after-blocks 5", 2, std::string("failure: ") + kTextFailed + stopped, "",
         "boards written: 0, failed: 1"},
        {"hart", "revision 6", 1, kWaitingLine + stopped,
         "message: HART版本错误：不是HART5或HART7版本。", "boards written: 0, failed: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol + " " + c.boardCommand);
        StartEmpty(c.protocol, "on", {"--board", c.boardCommand});
        ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
        const int code = cli.Exit(kHartWriteMs);
        const Lines rest = cli.Rest(1000);
        const std::string errors = cli.Errors(1000);
        EXPECT_EQ(code, c.exitCode) << Transcripts();
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back(), c.summary);
        ASSERT_GE(rest.size(), 2u);
        EXPECT_EQ(rest[rest.size() - 2], c.lastBanner);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // The simulator must be gone before the next case, which starts a new one through
        // StartEmpty in the same fixture.
        sim.Ask("quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }
}

TEST_F(CliAutoWriteTest, AnAdapterLostWhileABoardIsWrittenEndsTheRun) {
    StartEmpty("modbus", "on");
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    ASSERT_EQ(cli.WaitForPrefix("progress: 1/13", kModbusWriteMs), "progress: 1/13")
        << Transcripts();
    EXPECT_EQ(sim.Ask("lose-adapter"), "ok adapter lost");
    const int code = cli.Exit(kModbusWriteMs);
    // Exit gives -1 when the process has not ended in time. Without this check a hang would pass
    // the next one, as -1 is not 0 either.
    EXPECT_NE(code, -1) << "velmora-cli hangs without its adapter\n" << Transcripts();
    EXPECT_NE(code, 0);
    const Lines rest = cli.Rest(1000);
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest[rest.size() - 2], std::string("failure: ") + kTextFailed + "（自动写入已停止）");
    EXPECT_EQ(rest.back(), "boards written: 0, failed: 1");
}

TEST_F(CliAutoWriteTest, AnAdapterPulledBetweenBoardsIsWaitedForAndTheNextBoardWritten) {
    StartEmpty("modbus", "on");
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    ASSERT_EQ(cli.WaitForPrefix("success: ", kModbusWriteMs), kSuccessLine) << Transcripts();
    // With the board out, velmora-cli is only waiting when the adapter goes. The same loss during
    // a write ends the run, as the test above shows.
    RemoveBoard();
    EXPECT_EQ(sim.Ask("lose-adapter"), "ok adapter lost");
    const std::string goneLine = kWaitingLine + "（串口已断开）";
    ASSERT_EQ(cli.WaitForPrefix(goneLine, kStartMs), goneLine) << Transcripts();
    ASSERT_TRUE(StartsWith(sim.Ask("restore-adapter"), "ok adapter restored")) << Transcripts();
    // The board goes in only after the adapter is back, so its success line proves that the
    // reopened port is really used for writing.
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    ASSERT_EQ(cli.WaitForPrefix("success: ", kModbusWriteMs), kSuccessLine) << Transcripts();
    ASSERT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();

    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << Transcripts();
    const Lines rest = cli.Rest(1000);
    ASSERT_FALSE(rest.empty());
    // The count carries on across the lost port: one board before it and one after.
    EXPECT_EQ(rest.back(), "boards written: 2, failed: 0");
    const std::string errors = cli.Errors(1000);
    // Both notices are expected on standard error, apart from the banners and the summary on
    // standard output.
    EXPECT_NE(errors.find("notice: COM1 串口已断开"), std::string::npos) << errors;
    EXPECT_NE(errors.find("notice: COM1 串口已重新连接"), std::string::npos) << errors;
}
