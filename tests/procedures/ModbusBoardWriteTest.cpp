// Writing simulated MODBUS boards end to end: the form's commands over a
// pseudo-terminal to a libmodbus board, single writes and automatic runs,
// every outcome with its banner, and the adapter lost in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardBench.h"
#include "LoadedMachine.h"
#include "WriteFlow.h"
#include "write/StatusPanel.h"

using namespace velmora;
using velmora::test::BoardBench;
using velmora::test::Counter;
using velmora::test::Flow;
using velmora::test::Join;
using velmora::test::ModbusRequest;
using velmora::test::Pattern;
using velmora::test::ProcessCpuMs;
using velmora::test::SingleWrite;
using velmora::test::Steps;
using velmora::test::WaitUntil;

namespace {

class ModbusBoardWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bench.Start());
        ASSERT_TRUE(bench.StartUp());
    }

    // Requests the board has heard since the mark.
    std::vector<ModbusRequest> RequestsSince(std::size_t mark) const {
        const auto all = bench.ModbusRequests();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }

    void WriteOnce() {
        SingleWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitWritersDone());
    }

    BoardBench bench{BoardBench::kModbus};
};

void ExpectIdentification(const ModbusRequest& r) {
    EXPECT_EQ(r.slave, 1);
    EXPECT_EQ(r.function, 0x04);
    EXPECT_EQ(r.start, 0x8000);
    EXPECT_EQ(r.count, 4);
}

}  // namespace

TEST_F(ModbusBoardWrite, SwitchOnWritesTheLogoAtTheBoardTypesRegisters) {
    struct Case {
        const char* type;
        std::uint16_t logoRegister;
        std::uint16_t switchRegister;
    };
    const auto frame = bench.LoadPicture(Pattern);
    int written = 0;
    for (const Case c : {Case{"970", 0x0416, 0x0141}, Case{"1234", 0x401B, 0x105B}}) {
        SCOPED_TRACE(std::string("board type ") + c.type);
        bench.BoardCommand(std::string("type ") + c.type);
        bench.ui.ClearLog();
        const std::size_t mark = bench.ModbusRequests().size();
        WriteOnce();
        ++written;

        EXPECT_EQ(
            bench.Flow(),
            SingleWrite(13, Join({Steps(12),
                                  {Counter(written), "step", "reset", BoardBench::kSucceeded}})));
        const auto requests = RequestsSince(mark);
        ASSERT_EQ(requests.size(), 14u);
        ExpectIdentification(requests[0]);
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE("block " + std::to_string(k));
            const ModbusRequest& block = requests[1 + k];
            EXPECT_EQ(block.function, 0x10);
            EXPECT_EQ(block.start, c.logoRegister);
            EXPECT_EQ(block.count, 33);
            test::Bytes expected{static_cast<std::uint8_t>(k * 64 >> 8),
                                 static_cast<std::uint8_t>(k * 64 & 0xFF)};
            expected.insert(expected.end(), frame.begin() + k * 64, frame.begin() + k * 64 + 64);
            EXPECT_EQ(block.data, expected);
        }
        EXPECT_EQ(requests[13].function, 0x10);
        EXPECT_EQ(requests[13].start, c.switchRegister);
        EXPECT_EQ(requests[13].data, (test::Bytes{0x00, 0x01}));

        ASSERT_EQ(bench.Logos().size(), static_cast<std::size_t>(written));
        EXPECT_EQ(bench.Logos().back(), frame);
        EXPECT_EQ(bench.SwitchValues().back(), 1);
        EXPECT_EQ(WriteResult.load(), kResultNone);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded);
        EXPECT_EQ(bench.ui.ProgressPosition(), 0);
        EXPECT_TRUE(bench.ControlsBack());
        EXPECT_TRUE(bench.ui.Enabled(kBaudBox));
        EXPECT_TRUE(bench.ui.Enabled(kAddressEdit));
        EXPECT_FALSE(bench.ui.Visible(kLampWriting)) << "the legend is hidden at the first write";
    }
    EXPECT_EQ(bench.ui.Text(kCounter), "2");
}

TEST_F(ModbusBoardWrite, SwitchOffSendsOnlyTheIdentificationAndTheSwitchAndCountsAfterIt) {
    bench.SelectDisplaySwitch(0);
    bench.ui.SetText(kPathEdit, "");  // no picture is needed
    bench.ui.ClearLog();
    WriteOnce();

    EXPECT_EQ(bench.Flow(),
              SingleWrite(2, {"step", "step", Counter(1), "reset", BoardBench::kSucceeded}));
    const auto requests = bench.ModbusRequests();
    ASSERT_EQ(requests.size(), 2u);
    ExpectIdentification(requests[0]);
    EXPECT_EQ(requests[1].start, 0x0141);
    EXPECT_EQ(requests[1].data, (test::Bytes{0x00, 0x00}));
    EXPECT_TRUE(bench.Logos().empty());
    EXPECT_EQ(bench.SwitchValues(), std::vector<int>{0});
    EXPECT_TRUE(bench.ControlsBack());
}

// The address edit is taken as a whole number from 1 to 247, as it shows when
// the button is pressed (whether or not the edit lost the focus first).
// Anything else is refused by both commands in a form box before anything is
// sent: "300" is not taken modulo 256, "abc" is not the broadcast 0.
TEST_F(ModbusBoardWrite, TheAddressMustBeAWholeNumberFrom1To247) {
    bench.SelectDisplaySwitch(0);
    const std::string refusal = "message Form 错误: 地址必须是1到247之间的整数!";
    for (const char* text : {"0", "248", "300", "256", "abc", "", "-1", " 5", "5 ", "5x", "+5",
                             "0x10", "99999999999999999999999"}) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(std::string("\"") + text + "\"" + (automatic ? " (auto)" : ""));
            bench.ui.SetText(kAddressEdit, text);
            bench.ui.ClearLog();
            automatic ? AutoWriteCommand(bench.form) : SingleWriteCommand(bench.form);
            EXPECT_EQ(bench.ui.Log(), std::vector<std::string>{refusal});
            EXPECT_FALSE(AnyWriterRunning());
        }
    }
    EXPECT_TRUE(bench.line.ReceivedBytes().empty());

    for (const int address : {247, 1}) {
        SCOPED_TRACE(address);
        bench.BoardCommand("address " + std::to_string(address));
        bench.ui.SetText(kAddressEdit, std::to_string(address));
        const std::size_t mark = bench.ModbusRequests().size();
        WriteOnce();
        EXPECT_EQ(bench.ui.BannerText(), kTextSucceeded);
        const auto requests = RequestsSince(mark);
        ASSERT_EQ(requests.size(), 2u);
        for (const ModbusRequest& r : requests)
            EXPECT_EQ(r.slave, address);
    }
}

// A failed single write shows the failure prompt first, then the red banner
// that the result code chooses; "停止" ends disabled.
TEST_F(ModbusBoardWrite, EachFailedSingleWriteShowsThePromptThenItsBanner) {
    struct Case {
        const char* name;
        const char* fault;
        int result;
        Flow flow;
        std::size_t requests;
    };
    const std::string prompt = "prompt 0 3";
    const std::vector<Case> cases = {
        {"identification unanswered", "silent identify", kResultNoIdentification,
         SingleWrite(13, {prompt, BoardBench::kFailed}), 1},
        {"board stops answering after three blocks", "stop-after-blocks 3", kResultRequestFailed,
         SingleWrite(13, Join({Steps(4), {prompt, BoardBench::kFailed}})), 5},
        {"block refused, illegal data address", "exception logo 2", kResultNotSupported,
         SingleWrite(13, {"step", prompt, BoardBench::kNotSupported}), 2},
        {"block refused, illegal data value", "exception logo 3", kResultRequestFailed,
         SingleWrite(13, {"step", prompt, BoardBench::kFailed}), 2},
        // The board is counted as soon as its twelfth block is in.
        {"switch refused after the logo", "exception switch 2", kResultNotSupported,
         SingleWrite(13, Join({Steps(12),
                               {Counter(1), "step", "reset", prompt, BoardBench::kNotSupported}})),
         14},
        // An exception reply refuses whatever its code; 0 is no success.
        {"identification refused with code 0", "exception identify 0", kResultNoIdentification,
         SingleWrite(13, {prompt, BoardBench::kFailed}), 1},
        {"block refused with code 0", "exception logo 0", kResultRequestFailed,
         SingleWrite(13, {"step", prompt, BoardBench::kFailed}), 2},
        {"switch refused with code 0", "exception switch 0", kResultRequestFailed,
         SingleWrite(13,
                     Join({Steps(12), {Counter(2), "step", "reset", prompt, BoardBench::kFailed}})),
         14},
    };
    bench.LoadPicture(Pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.BoardCommand("normal");
        bench.BoardCommand(c.fault);
        bench.ui.ClearLog();
        const std::size_t mark = bench.ModbusRequests().size();
        WriteOnce();

        EXPECT_EQ(WriteResult.load(), c.result);
        EXPECT_EQ(bench.Flow(), c.flow);
        EXPECT_EQ(RequestsSince(mark).size(), c.requests);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
        EXPECT_TRUE(bench.ControlsBack());
    }
    EXPECT_EQ(bench.ui.Text(kCounter), "2");
    // The prompt names protocol and port; the board's own refusals stay in the banner.
    const std::string text = FailurePromptText(kProtocolModbus, 3, false);
    EXPECT_EQ(text,
              "单次写入失败！\n\n通讯协议：MODBUS\n当前COM：COM3\n请检查仪表类型和串口设置！");
}

TEST_F(ModbusBoardWrite, AStopPressedBeforeTheLoopRunsEndsTheRun) {
    bench.LoadPicture(Pattern);
    bench.Remove();
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        AutoWriteCommand(bench.form);
        // At once, as an operator's quick second click would: the loop may
        // not have started yet. The stop waits for the run's end.
        StopCommand(bench.form);
        EXPECT_EQ(WriteThreadHandle.load(), nullptr);
        EXPECT_TRUE(bench.ui.Enabled(kAutoWriteButton));
    }
}

TEST_F(ModbusBoardWrite, AutomaticRunWritesThreeBoardsPluggedInOneAfterAnother) {
    const auto frame = bench.LoadPicture(Pattern);
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    EXPECT_TRUE(bench.WaitStopEnabled());
    EXPECT_FALSE(bench.ui.Enabled(kSingleWriteButton));

    const char* types[] = {"970", "1234", "970"};
    for (int board = 1; board <= 3; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        bench.BoardCommand(std::string("type ") + types[board - 1]);
        bench.Insert();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, board));
        EXPECT_EQ(bench.ui.Text(kCounter), std::to_string(board));
        // The result stays while the board is on the fixture.
        platform::SleepMs(300);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded);
        EXPECT_TRUE(bench.WaitStopEnabled());

        const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
        bench.Remove();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
        EXPECT_EQ(bench.ui.Banner(), BannerState::Idle);
    }
    ASSERT_EQ(bench.Logos().size(), 3u);
    for (const auto& logo : bench.Logos())
        EXPECT_EQ(logo, frame);
    EXPECT_EQ(bench.SwitchValues(), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());

    StopCommand(bench.form);
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Text(kCounter), "3");
}

// "停止" returns only once the loop has signalled StopEvent; the loop itself
// leaves the controls alone, the wait gives them back once.
TEST_F(ModbusBoardWrite, StopWhileWaitingForABoardEndsTheRun) {
    bench.LoadPicture(Pattern);
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, 2));

    bench.ui.ClearLog();
    const std::int64_t start = platform::TickMs();
    StopCommand(bench.form);
    EXPECT_LT(platform::TickMs() - start, 5000);
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Count("enable 1003 1"), 1);
    EXPECT_TRUE(bench.line.ReceivedBytes().empty()) << "nothing reached the empty fixture";
}

TEST_F(ModbusBoardWrite, StopWhileWaitingForRemovalEndsTheRun) {
    bench.LoadPicture(Pattern);
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded));
    platform::SleepMs(200);  // removal probes meanwhile

    bench.ui.ClearLog();
    StopCommand(bench.form);
    EXPECT_EQ(WriteThreadHandle.load(), nullptr);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Count("enable 1003 1"), 1);
    EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded);
    EXPECT_EQ(bench.ui.Text(kCounter), "1");
    EXPECT_EQ(bench.Logos().size(), 1u);
}

// The window closed right after "停止": the second wait must not hang on the
// event that the first one has already taken.
TEST_F(ModbusBoardWrite, ClosingTheWindowRightAfterStopDoesNotHang) {
    bench.LoadPicture(Pattern);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        AutoWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, run + 1));
        platform::Thread ui;
        ui.Start([&] {
            StopCommand(bench.form);
            StopWritersForDestroy(bench.form);
        });
        const bool ended = ui.Join(10000);
        EXPECT_TRUE(ended) << "the wait for the worker hangs";
        if (!ended) StopEvent(kSlot).Set();  // free it, so that the test can end
        ASSERT_TRUE(ui.Join(10000));
        EXPECT_TRUE(bench.ControlsBack());
    }
}

// A plain failure ends the run by itself: the controls come back without
// "停止", the red banner stays and says that the run has stopped, and no
// prompt is shown. "自动写入" then starts the next run.
TEST_F(ModbusBoardWrite, AFailingBoardEndsTheAutomaticRun) {
    struct Case {
        const char* fault;
        int result;
    };
    bench.LoadPicture(Pattern);
    for (const Case c : {Case{"silent identify", kResultNoIdentification},
                         Case{"stop-after-blocks 5", kResultRequestFailed}}) {
        SCOPED_TRACE(c.fault);
        bench.BoardCommand("normal");
        bench.BoardCommand(c.fault);
        bench.ui.ClearLog();
        AutoWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitWritersDone(30000));
        EXPECT_TRUE(StopEvent(kSlot).IsSet());
        EXPECT_EQ(WriteResult.load(), c.result);
        EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
        EXPECT_EQ(bench.ui.BannerText(), std::string(kTextFailed) + "（自动写入已停止）");
        EXPECT_EQ(bench.ui.Lines("banner Failed").size(), 1u) << "one red banner a board";
        EXPECT_TRUE(bench.ControlsBack());
        EXPECT_TRUE(bench.ui.Lines("prompt").empty());
    }
    bench.BoardCommand("normal");
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded));
    StopCommand(bench.form);
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_EQ(bench.ui.Text(kCounter), "1");
}

TEST_F(ModbusBoardWrite, ANotSupportedBoardLetsTheRunGoOnAfterItsRemoval) {
    const auto frame = bench.LoadPicture(Pattern);
    bench.BoardCommand("exception logo 2");
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kNotSupported));
    EXPECT_EQ(WriteResult.load(), kResultNotSupported);
    EXPECT_NE(WriteThreadHandle.load(), nullptr) << "the run goes on";
    EXPECT_TRUE(bench.WaitStopEnabled());
    // The first block was refused: the bar goes back with the result, while
    // the board is still there.
    EXPECT_TRUE(WaitUntil([&] { return bench.ui.ProgressPosition() == 0; }, test::kLateMs))
        << "the bar stays at " << bench.ui.ProgressPosition();

    const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
    bench.Remove();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    bench.BoardCommand("normal");
    bench.Insert();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded));
    ASSERT_EQ(bench.Logos().size(), 1u);
    EXPECT_EQ(bench.Logos()[0], frame);
    EXPECT_EQ(bench.ui.Text(kCounter), "1");
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());

    StopCommand(bench.form);
    EXPECT_TRUE(bench.ControlsBack());
}

// The adapter pulled out while the blocks go out: the write fails and ends,
// and nothing keeps spinning. While it is away "单次写入" says so and sends
// nothing, and an automatic run waits for it. Once it is back at its path,
// "单次写入" reopens the port by itself: the COM entry need not be picked again.
TEST_F(ModbusBoardWrite, AdapterLostInTheMiddleOfTheBlocks) {
    const auto frame = bench.LoadPicture(Pattern);
    SingleWriteCommand(bench.form);
    ASSERT_TRUE(WaitUntil([&] { return bench.ui.Count("step") >= 3; }, 10000));
    bench.line.LoseAdapter();
    ASSERT_TRUE(bench.WaitWritersDone(30000));

    EXPECT_EQ(bench.ui.Banner(), BannerState::Failed);
    EXPECT_EQ(bench.ui.BannerText(), kTextFailed);
    EXPECT_EQ(bench.ui.Count("prompt 0 3"), 1);
    EXPECT_TRUE(bench.ControlsBack());
    EXPECT_TRUE(bench.Logos().empty());

    const double cpuBefore = ProcessCpuMs();
    platform::SleepMs(1000);
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 200.0) << "a thread keeps spinning";

    const std::size_t sent = bench.line.ReceivedBytes().size();
    EXPECT_TRUE(bench.SingleWriteRefusedForTheLostPort());
    EXPECT_TRUE(bench.SingleWriteRefusedForTheLostPort()) << "and again, as long as it is away";
    EXPECT_EQ(bench.line.ReceivedBytes().size(), sent);

    // The refusals left the port as it was: an automatic run started now
    // still finds it gone, waits for it, and writes once it is back.
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard + "（串口已断开）"));
    ASSERT_TRUE(bench.line.RestoreAdapter().ok());
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded));
    StopCommand(bench.form);
    ASSERT_EQ(bench.Logos().size(), 1u);
    EXPECT_EQ(bench.Logos()[0], frame);

    // Pulled and plugged back between writes: "单次写入" reopens it first.
    bench.line.LoseAdapter();
    ASSERT_TRUE(WaitUntil([&] { return bench.modbusPort.DeviceGone(); }, 10000));
    ASSERT_TRUE(bench.SingleWriteReopensTheRestoredPort());
    EXPECT_EQ(bench.Logos().size(), 2u);
}

// The reply-end rule "length" on every transaction of a write and on the
// automatic loop's presence probes: the same requests, the same course and
// the same boards as under "gap", through noise, a trickling reply and an
// exception reply.
TEST_F(ModbusBoardWrite, LengthRuleWritesTheSameBoardsAsTheGapRule) {
    bench.modbusPort.replyEnd = modbus::ReplyEndRule::Length;
    const auto frame = bench.LoadPicture(Pattern);
    bench.line.NoiseBeforeNextReply({0x00, 0x7E, 0x01});
    bench.line.DripNextReply(20);
    bench.ui.ClearLog();
    WriteOnce();
    EXPECT_EQ(
        bench.Flow(),
        SingleWrite(13, Join({Steps(12), {Counter(1), "step", "reset", BoardBench::kSucceeded}})));
    EXPECT_EQ(bench.ModbusRequests().size(), 14u);
    ASSERT_EQ(bench.Logos().size(), 1u);
    EXPECT_EQ(bench.Logos()[0], frame);
    EXPECT_EQ(bench.modbusPort.ReplyEndInForce(), modbus::ReplyEndRule::Length);

    // An automatic run: a board written, then one that refuses the logo.
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    bench.Insert();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kSucceeded, 2));
    int waiting = bench.ui.Count(BoardBench::kInsertBoard);
    bench.Remove();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    bench.BoardCommand("exception logo 2");
    bench.Insert();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kNotSupported));
    waiting = bench.ui.Count(BoardBench::kInsertBoard);
    bench.Remove();
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    StopCommand(bench.form);
    EXPECT_TRUE(bench.WaitWritersDone());
    EXPECT_EQ(bench.Logos().size(), 2u);
    EXPECT_EQ(bench.ui.Text(kCounter), "2");
    EXPECT_TRUE(bench.ui.Lines("prompt").empty());
}

// Where the driver has no RS-485 mode (a pseudo-terminal), asking for it costs
// one notice, however often the port is opened, and the tool keys RTS.
TEST_F(ModbusBoardWrite, DriverKeyingRefusedIsToldOnceAndTheBoardIsWritten) {
    bench.modbusPort.rtsKeying = modbus::RtsKeying::Driver;
    bench.LoadPicture(Pattern);
    bench.ui.ClearLog();
    bench.ReselectCom();
    bench.ReselectCom();
    const auto notices = bench.ui.Lines("notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("notice COM3 的驱动不支持 RS-485 模式", 0), 0u) << notices[0];
    EXPECT_EQ(bench.modbusPort.RtsKeyingInForce(), modbus::RtsKeying::Hold);
    WriteOnce();
    EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded);
}
