// The modem lines as the line sees them, over the simulated line: DTR up while
// the port is open, RTS up around every request of a whole write and down only
// once the last stop bit has left the line and the margin of the protocol has
// passed (half a character for HART, 0.6 for MODBUS). And the opening of the
// MODBUS port when DTR cannot be raised or the reader cannot start.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "BoardBench.h"
#include "LineRecorder.h"
#include "LoadedMachine.h"
#include "platform/SerialDevice.h"

using namespace velmora;
using platform::LineEventKind;
using test::BoardBench;
using test::LineRecorder;

namespace {

struct Keying {
    const char* name;
    BoardBench::Protocol protocol;
    double characterNs;  // 9600 8N1: 10 bits; 1200 8O1: 11 bits
    double marginChars;  // RTS down no earlier than this after the last stop bit
};

constexpr Keying kModbusKeying{"Modbus", BoardBench::kModbus, 10.0 / 9600 * 1e9, 0.6};
constexpr Keying kHartKeying{"Hart", BoardBench::kHart, 11.0 / 1200 * 1e9, 0.5};

void PrintTo(const Keying& k, std::ostream* out) {
    *out << k.name;
}

class LineKeying : public ::testing::TestWithParam<Keying> {};

}  // namespace

TEST_P(LineKeying, EveryRequestOfAWholeWriteIsKeyedAndHeldPastItsLastStopBit) {
    const Keying& k = GetParam();
    BoardBench bench(k.protocol);
    ASSERT_TRUE(bench.Start());
    LineRecorder recorder(bench.LinkPath());
    ASSERT_TRUE(bench.StartUp());
    bench.LoadPicture(test::Pattern);
    SingleWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitWritersDone());
    ASSERT_EQ(bench.ui.Count(BoardBench::kSucceeded), 1);

    // DTR comes up with the port, before any request, and stays up. (The
    // port list's probe opens and closes the device before.)
    const auto events = recorder.Events();
    std::size_t opened = events.size();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == LineEventKind::kOpened) opened = i;
    ASSERT_LT(opened, events.size());
    std::size_t firstDtr = events.size(), firstRts = events.size();
    for (std::size_t i = opened; i < events.size(); ++i) {
        EXPECT_TRUE(events[i].done) << "event " << i;
        EXPECT_NE(events[i].kind, LineEventKind::kDtrOff);
        EXPECT_NE(events[i].kind, LineEventKind::kClosed);
        if (events[i].kind == LineEventKind::kDtrOn) firstDtr = std::min(firstDtr, i);
        if (events[i].kind == LineEventKind::kRtsOn) firstRts = std::min(firstRts, i);
    }
    EXPECT_LT(firstDtr, firstRts);

    // Identification (command 0), twelve blocks, the switch: each RTS up ->
    // write -> hold -> RTS down, and nothing written with RTS down.
    const auto requests = recorder.KeyedRequests(k.characterNs);
    ASSERT_EQ(requests.size(), 14u);
    std::string sent;
    const auto minimumNs = static_cast<std::int64_t>(k.marginChars * k.characterNs);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        SCOPED_TRACE("request " + std::to_string(i) + " of " + std::to_string(r.bytes.size()) +
                     " bytes");
        EXPECT_TRUE(r.ordered);
        EXPECT_LE(r.rtsOnNs, r.writeStartNs);
        EXPECT_GE(r.rtsOffNs - r.lineEndNs, minimumNs)
            << "RTS down " << r.DropAfterCharacters(k.characterNs)
            << " characters after the last stop bit";
        // Later than the margin only by what a loaded test machine may add;
        // the precise figures are the hold benchmark's.
        EXPECT_LT(r.rtsOffNs - r.lineEndNs, minimumNs + test::kLateNs);
        sent += r.bytes;
    }
    const auto received = bench.line.ReceivedBytes();
    EXPECT_EQ(sent, std::string(received.begin(), received.end()));
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, LineKeying, ::testing::Values(kModbusKeying, kHartKeying),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModbusOpening, ADtrThatCannotBeRaisedLeavesThePortClosedAndTheDeviceFree) {
    BoardBench bench(BoardBench::kModbus);
    ASSERT_TRUE(bench.Start());
    LineRecorder recorder(bench.LinkPath());
    // The opening raises DTR, then the procedure raises it once more: that
    // second raise is refused, as by an adapter whose driver fails.
    platform::RefuseLineChange(bench.LinkPath(), LineEventKind::kDtrOn, EIO, 1);
    const ::testing::AssertionResult started = bench.StartUp();
    EXPECT_FALSE(started);
    EXPECT_EQ(std::string(started.message()), "port not open: message Form 错误: 打开串口失败!");
    EXPECT_EQ(bench.form.job.portOpen.load(), 0);
    EXPECT_FALSE(bench.modbusPort.IsOpen());
    EXPECT_FALSE(bench.modbusPort.ThreadHeld()) << "the reader still runs";
    EXPECT_EQ(recorder.Kinds().back(), LineEventKind::kClosed);
    // Nothing holds the device any more.
    platform::SerialDevice other;
    EXPECT_TRUE(other.Open(bench.LinkPath()).ok());
}

TEST(ModbusOpening, TheReadersStartFailureReachesTheOperator) {
    BoardBench bench(BoardBench::kModbus);
    ASSERT_TRUE(bench.Start());
    ASSERT_TRUE(bench.StartUp());
    // A second start while the reader runs is refused, as a thread the system
    // cannot create is: the text comes up in an application box.
    EXPECT_FALSE(bench.modbusPort.Start());
    EXPECT_EQ(bench.ui.Lines("message"),
              (std::vector<std::string>{
                  "message Application Thread already running - you  can't call start once!"}));
}
