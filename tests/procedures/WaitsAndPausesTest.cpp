// The fixed time-outs and pauses of both protocols, measured on the line: the
// moments the tool starts its requests, as the line observers see them, over
// the simulated line and boards. Each gap is bounded on both sides: never
// shorter than what the constants and the line's pace make it, never longer
// than that by more than a loaded machine may add, so that a constant made
// shorter or longer fails here.
//
// On the simulated line the n bytes of a request reach the board one character
// apart, the last n characters after the write started; the board answers at
// once, and the m bytes of its reply reach the tool one character apart, the
// last (n + m - 1) characters after the request's write started.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardBench.h"
#include "LineRecorder.h"

using namespace velmora;
using test::BoardBench;
using test::LineRecorder;
using test::WaitUntil;

namespace {

// What a loaded machine may add to a gap.
constexpr double kSlackMs = 250;

constexpr double kModbusCharMs = 10.0 / 9600 * 1000;  // 9600 8N1
constexpr double kHartCharMs = 11.0 / 1200 * 1000;    // 1200 8O1

// MODBUS constants.
constexpr double kInterByteMs = 60;
constexpr double kOpenResponseMs = 1500;
constexpr double kProbeResponseMs = 200;
constexpr double kBoardResponseMs = 1000;
// HART constants.
constexpr double kPreambleWaitMs = 200;
constexpr double kFrameWaitMs = 850;
constexpr double kCommandPauseMs = 50;
// Pauses of the write procedures.
constexpr double kAfterBlocksMs = 50;
constexpr double kAfterSwitchMs = 30;
constexpr double kAfterEmptyPollMs = 100;

using Requests = std::vector<LineRecorder::KeyedRequest>;

double GapMs(const Requests& r, std::size_t from, std::size_t to) {
    return static_cast<double>(r.at(to).writeStartNs - r.at(from).writeStartNs) / 1e6;
}

// A gap between lower (the ideal less half a character, for how the line
// schedules its first byte) and the ideal plus the slack.
void ExpectGap(const std::string& what, double gapMs, double idealMs, double characterMs) {
    EXPECT_GE(gapMs, idealMs - characterMs / 2) << what;
    EXPECT_LE(gapMs, idealMs + kSlackMs) << what;
}

// Waits until the recorder has seen count keyed requests.
bool WaitRequests(const LineRecorder& recorder, double characterNs, std::size_t count) {
    return WaitUntil([&] { return recorder.KeyedRequests(characterNs).size() >= count; }, 30000);
}

// From the start of the request at index to the end of the write (the worker
// gone), measured now.
double MsFromRequestUntilNow(const Requests& r, std::size_t index) {
    return static_cast<double>(platform::MonotonicNs() - r.at(index).writeStartNs) / 1e6;
}

class Waits : public ::testing::Test {
  protected:
    void Bring(BoardBench::Protocol protocol) {
        bench = std::make_unique<BoardBench>(protocol);
        ASSERT_TRUE(bench->Start());
        ASSERT_TRUE(bench->StartUp());
        recorder = std::make_unique<LineRecorder>(bench->LinkPath());
        bench->LoadPicture(test::Pattern);
    }
    void TearDown() override {
        recorder.reset();
        bench.reset();
    }
    std::unique_ptr<BoardBench> bench;
    std::unique_ptr<LineRecorder> recorder;
};

}  // namespace

// Probe, identification, twelve blocks, the switch and the removal probes of
// a board; then the board taken away and the empty probes.
TEST_F(Waits, ModbusAutomaticRunKeepsItsInterByteTimeOutPausesAndProbeTimeOut) {
    Bring(BoardBench::kModbus);
    const double c = kModbusCharMs;
    AutoWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitForLine(BoardBench::kSucceeded));
    ASSERT_TRUE(WaitRequests(*recorder, c * 1e6, 16));
    bench->Remove();
    const std::size_t removedAt = recorder->KeyedRequests(c * 1e6).size();
    ASSERT_TRUE(WaitRequests(*recorder, c * 1e6, removedAt + 4));
    StopCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());

    const Requests r = recorder->KeyedRequests(c * 1e6);
    // 0 probe (8 -> 7 bytes), 1 identification, 2..13 blocks (75 -> 8), 14
    // switch (11 -> 8), 15 the first removal probe.
    ExpectGap("probe to identification: reply, inter-byte time-out", GapMs(r, 0, 1),
              (8 + 7 - 1) * c + kInterByteMs, c);
    ExpectGap("last block to switch: reply, inter-byte time-out, pause", GapMs(r, 13, 14),
              (75 + 8 - 1) * c + kInterByteMs + kAfterBlocksMs, c);
    ExpectGap("switch to removal probe: reply, inter-byte time-out, pause", GapMs(r, 14, 15),
              (11 + 8 - 1) * c + kInterByteMs + kAfterSwitchMs, c);
    for (std::size_t i = removedAt + 1; i + 1 < r.size(); ++i)
        ExpectGap("empty probe to empty probe: hold, probe time-out, pause", GapMs(r, i, i + 1),
                  8.6 * c + kProbeResponseMs + kAfterEmptyPollMs, c);
}

TEST_F(Waits, ModbusSingleWriteWaitsTheOpeningsResponseTimeOut) {
    Bring(BoardBench::kModbus);
    bench->BoardCommand("silent identify");
    SingleWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());
    const Requests r = recorder->KeyedRequests(kModbusCharMs * 1e6);
    ASSERT_EQ(r.size(), 1u);
    ExpectGap("identification to the end of the write", MsFromRequestUntilNow(r, 0),
              8.6 * kModbusCharMs + kOpenResponseMs, kModbusCharMs);
}

TEST_F(Waits, ModbusAutomaticRunWaitsTheBoardResponseTimeOut) {
    Bring(BoardBench::kModbus);
    bench->BoardCommand("silent identify");
    AutoWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());  // an unanswered identification ends the run
    const Requests r = recorder->KeyedRequests(kModbusCharMs * 1e6);
    ASSERT_EQ(r.size(), 2u);
    ExpectGap("identification to the end of the run", MsFromRequestUntilNow(r, 1),
              8.6 * kModbusCharMs + kBoardResponseMs, kModbusCharMs);
}

// Command 0, twelve blocks, the switch and the removal polls of a board; then
// the board taken away and the empty polls.
TEST_F(Waits, HartAutomaticRunKeepsItsPauses) {
    Bring(BoardBench::kHart);
    const double c = kHartCharMs;
    AutoWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitForLine(BoardBench::kSucceeded, 1, 60000));
    ASSERT_TRUE(WaitRequests(*recorder, c * 1e6, 15));
    bench->Remove();
    const std::size_t removedAt = recorder->KeyedRequests(c * 1e6).size();
    ASSERT_TRUE(WaitRequests(*recorder, c * 1e6, removedAt + 4));
    StopCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());

    const Requests r = recorder->KeyedRequests(c * 1e6);
    // 0 command 0 (10 -> 24 bytes), 1..12 blocks (82 -> 20), 13 switch
    // (18 -> 20), 14 the first removal poll.
    ExpectGap("command 0 to the first block: reply, command pause", GapMs(r, 0, 1),
              (10 + 24 - 1) * c + kCommandPauseMs, c);
    ExpectGap("last block to switch: reply, command pause, pause", GapMs(r, 12, 13),
              (82 + 20 - 1) * c + kCommandPauseMs + kAfterBlocksMs, c);
    ExpectGap("switch to removal poll: reply, command pause, pause", GapMs(r, 13, 14),
              (18 + 20 - 1) * c + kCommandPauseMs + kAfterSwitchMs, c);
    for (std::size_t i = removedAt + 1; i + 1 < r.size(); ++i)
        ExpectGap("empty poll to empty poll: hold, preamble wait, command pause, pause",
                  GapMs(r, i, i + 1),
                  10.5 * c + kPreambleWaitMs + kCommandPauseMs + kAfterEmptyPollMs, c);
}

TEST_F(Waits, HartWaitsTwoHundredMsForAPreambleAndThenTheCommandPause) {
    Bring(BoardBench::kHart);
    bench->BoardCommand("silent");
    SingleWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());
    const Requests r = recorder->KeyedRequests(kHartCharMs * 1e6);
    ASSERT_EQ(r.size(), 2u);  // two attempts of command 0
    ExpectGap("first attempt to second: hold, preamble wait", GapMs(r, 0, 1),
              10.5 * kHartCharMs + kPreambleWaitMs, kHartCharMs);
    ExpectGap("second attempt to the end of the write", MsFromRequestUntilNow(r, 1),
              10.5 * kHartCharMs + kPreambleWaitMs + kCommandPauseMs, kHartCharMs);
}

TEST_F(Waits, HartWaits850MsForAFrameOnceItsPreambleCame) {
    Bring(BoardBench::kHart);
    bench->BoardCommand("bad-check");
    SingleWriteCommand(bench->form);
    ASSERT_TRUE(bench->WaitWritersDone());
    const Requests r = recorder->KeyedRequests(kHartCharMs * 1e6);
    ASSERT_EQ(r.size(), 2u);
    // The reply's first preamble comes as the hold ends; its frame never
    // completes, so the frame wait runs out.
    ExpectGap("first attempt to second: hold, frame wait", GapMs(r, 0, 1),
              10.5 * kHartCharMs + kFrameWaitMs, kHartCharMs);
}
