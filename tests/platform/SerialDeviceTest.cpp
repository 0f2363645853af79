/*
 * Drives a serial device against a pseudo-terminal, whose far side plays the connected equipment.
 * The fixture opens the device on the slave path, and the tests then write on one side and check
 * what the other receives, or close the far side to provoke a hang-up. The last tests put a
 * recorder on the same path before opening the device, and compare the order, times and bytes of
 * the line events it saw with the calls made.
 */
#include "platform/SerialDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "LineRecorder.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminal.h"

using namespace velmora::platform;

namespace {

// Collects a reply that may arrive in pieces. The caller's timeout covers the wait for the first
// bytes; after each read the limit drops to 20 ms, so the reply counts as complete once the line
// has been quiet that long. On a timeout, a read error or an empty read it returns what it has so
// far, possibly nothing.
std::string ReadAvailable(SerialDevice& device, int timeoutMs) {
    std::string got;
    while (device.Wait(false, {}, timeoutMs) == DeviceWait::Ready) {
        std::uint8_t buffer[256];
        std::size_t n = 0;
        if (device.Read(buffer, sizeof buffer, n) || n == 0) break;
        got.append(reinterpret_cast<char*>(buffer), n);
        timeoutMs = 20;
    }
    return got;
}

// Gives each test a fresh pseudo-terminal with the device already open on it. Members are
// destroyed in reverse order, so the device goes before the terminal it is open on.
class SerialDeviceOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Create().ok());
        ASSERT_TRUE(device.Open(pty.SlavePath()).ok());
    }
    PseudoTerminal pty;
    SerialDevice device;
};

}  // namespace

TEST_F(SerialDeviceOnPty, ConfiguresEveryHartAndModbusFrameAndRejectsOddSpeeds) {
    EXPECT_TRUE(device.Configure({9600, 8, Parity::None, StopBits::One}).ok());
    EXPECT_TRUE(device.Configure({1200, 8, Parity::Odd, StopBits::One}).ok());
    // 1234 is not one of the standard terminal speeds, so the call fails with EINVAL.
    EXPECT_EQ(device.Configure({1234, 8, Parity::None, StopBits::One}).code, EINVAL);
    // A pseudo-terminal has no modem lines: RTS and DTR count as done.
    EXPECT_TRUE(device.SetRts(true).ok());
    EXPECT_TRUE(device.SetDtr(false).ok());
}

TEST_F(SerialDeviceOnPty, BytesTravelBothWays) {
    ASSERT_TRUE(device.Configure({9600, 8, Parity::None, StopBits::One}).ok());
    const std::string request = "\x01\x03\x00\x00\x00\x01\x84\x0A";
    ASSERT_TRUE(
        device.WriteAll(reinterpret_cast<const std::uint8_t*>(request.data()), request.size(), 1000)
            .ok());
    std::uint8_t buffer[64];
    std::size_t got = 0;
    ASSERT_EQ(pty.WaitReadable({}, 1000), DeviceWait::Ready);
    ASSERT_TRUE(pty.Read(buffer, sizeof buffer, got).ok());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), request);

    const std::string reply = "\x01\x03\x02\x00\x07";
    ASSERT_TRUE(
        pty.WriteAll(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), 1000).ok());
    std::size_t queued = 0;
    SleepMs(20);
    // Counting does not consume: the same bytes are still there for ReadAvailable below. The pause
    // before it gives them time to cross the pseudo-terminal.
    ASSERT_TRUE(device.QueuedInput(queued).ok());
    EXPECT_EQ(queued, reply.size());
    EXPECT_EQ(ReadAvailable(device, 1000), reply);
}

TEST_F(SerialDeviceOnPty, PurgeDiscardsQueuedInput) {
    const std::uint8_t noise[] = {1, 2, 3};
    ASSERT_TRUE(pty.WriteAll(noise, sizeof noise, 1000).ok());
    // The bytes must have reached the input queue before the purge; any that came later would
    // survive it and end the wait below as Ready.
    SleepMs(20);
    ASSERT_TRUE(device.Purge(PurgeWhat::Both).ok());
    EXPECT_EQ(device.Wait(false, {}, 30), DeviceWait::TimedOut);
}

TEST_F(SerialDeviceOnPty, AReadOfAPurgedLineIsNoHangUpButOneAfterTheFarSideClosesIs) {
    // A reader woken by bytes that another thread purges before it reads
    // finds nothing: that is an empty line, not a device gone away.
    ASSERT_TRUE(device.Configure({1200, 8, Parity::Odd, StopBits::One}).ok());
    const std::uint8_t noise[] = {0xFF, 0xFF, 0x06};
    ASSERT_TRUE(pty.WriteAll(noise, sizeof noise, 1000).ok());
    ASSERT_EQ(device.Wait(false, {}, 1000), DeviceWait::Ready);
    ASSERT_TRUE(device.Purge(PurgeWhat::Input).ok());
    std::uint8_t buffer[16];
    // Starts at 1 so that the 0 expected below shows that Read itself set the count.
    std::size_t got = 1;
    EXPECT_TRUE(device.Read(buffer, sizeof buffer, got).ok());
    EXPECT_EQ(got, 0u);

    pty.Close();
    const SysError gone = device.Read(buffer, sizeof buffer, got);
    EXPECT_TRUE(gone.DeviceGone()) << gone.Text();
}

TEST_F(SerialDeviceOnPty, SecondOpenOfTheSameDeviceIsRefused) {
    SerialDevice second;
    EXPECT_EQ(second.Open(pty.SlavePath()).code, EBUSY);
    // Closing the first device gives up its claim, so the open that failed with EBUSY now
    // succeeds.
    device.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath()).ok());
}

TEST_F(SerialDeviceOnPty, AWaitEndsOnAnEventOrWhenTheDeviceGoesAway) {
    ManualResetEvent stop;
    stop.Set();
    // Starts at -1, which is no position in the list, so the 0 below must come from the wait. The
    // event is set beforehand and ends the wait without using up the 1000 ms.
    int index = -1;
    EXPECT_EQ(device.Wait(false, {&stop}, 1000, &index), DeviceWait::Event);
    EXPECT_EQ(index, 0);

    // The hang-up wakes a reader at once (as readable, so that bytes queued
    // before it are still read), and the read then names the cause.
    pty.Close();
    const DeviceWait wait = device.Wait(false, {}, 1000);
    EXPECT_TRUE(wait == DeviceWait::Gone || wait == DeviceWait::Ready);
    std::uint8_t buffer[8];
    std::size_t got = 0;
    const SysError error = device.Read(buffer, sizeof buffer, got);
    EXPECT_TRUE(error.DeviceGone()) << error.Text();
}

TEST(SerialDevice, OpenReportsAMissingDeviceAndANonTty) {
    SerialDevice device;
    EXPECT_EQ(device.Open("/nonexistent/ttyX").code, ENOENT);
    // This path exists and can be opened but is no terminal, hence ENOTTY and not ENOENT. Neither
    // failure may leave the device open.
    EXPECT_EQ(device.Open("/dev/null").code, ENOTTY);
    EXPECT_FALSE(device.IsOpen());
}

// The sum is one start bit, the data bits, one parity bit if there is parity, and the stop bits: 1
// + 8 + 0 + 1 = 10 for the first case and 1 + 8 + 1 + 1.5 = 11.5 for the last. Halves are exact in
// binary floating point, so plain equality works.
TEST(SerialDevice, BitsPerCharacterCountsStartParityAndStopBits) {
    EXPECT_EQ(BitsPerCharacter({9600, 8, Parity::None, StopBits::One}), 10.0);
    EXPECT_EQ(BitsPerCharacter({1200, 8, Parity::Odd, StopBits::One}), 11.0);
    EXPECT_EQ(BitsPerCharacter({1200, 8, Parity::Odd, StopBits::Two}), 12.0);
    EXPECT_EQ(BitsPerCharacter({1200, 8, Parity::Even, StopBits::OnePointFive}), 11.5);
}

using velmora::test::LineRecorder;

TEST(SerialDeviceObserved, ReportsOpenModemLinesWritesReadsAndCloseInOrder) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Create().ok());
    LineRecorder recorder(pty.SlavePath());
    SerialDevice device;
    // Taken before the open, as the lower bound for the time of the first event.
    const std::int64_t before = MonotonicNs();
    ASSERT_TRUE(device.Open(pty.SlavePath()).ok());
    ASSERT_TRUE(device.SetRts(true).ok());
    ASSERT_TRUE(device.WriteAll(reinterpret_cast<const std::uint8_t*>("ab"), 2, 1000).ok());
    ASSERT_TRUE(device.SetRts(false).ok());
    ASSERT_TRUE(pty.WriteAll(reinterpret_cast<const std::uint8_t*>("xyz"), 3, 1000).ok());
    EXPECT_EQ(ReadAvailable(device, 1000), "xyz");
    device.Close();

    std::string written, read;
    const auto events = recorder.Events();
    for (const auto& e : events) {
        if (e.kind == LineEventKind::kWritten) written += e.bytes;
        if (e.kind == LineEventKind::kRead) read += e.bytes;
    }
    EXPECT_EQ(recorder.Kinds(),
              (std::vector<LineEventKind>{LineEventKind::kOpened, LineEventKind::kRtsOn,
                                          LineEventKind::kWritten, LineEventKind::kRtsOff,
                                          LineEventKind::kRead, LineEventKind::kClosed}));
    EXPECT_EQ(written, "ab");
    EXPECT_EQ(read, "xyz");
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Times may be equal but must not run backwards: each event is compared with the one
        // before it, the first with the clock reading taken ahead of the open.
        EXPECT_GE(events[i].timeNs, i == 0 ? before : events[i - 1].timeNs);
    }
}

TEST(SerialDeviceObserved, AWriteTellsWhenItStartedAndARefusedLineChangeFails) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Create().ok());
    LineRecorder recorder(pty.SlavePath());
    SerialDevice device;
    ASSERT_TRUE(device.Open(pty.SlavePath()).ok());

    // The start a transmission is timed from is the one the observers see.
    std::int64_t startedNs = 0;
    ASSERT_TRUE(
        device.WriteAll(reinterpret_cast<const std::uint8_t*>("ab"), 2, 1000, nullptr, &startedNs)
            .ok());
    ASSERT_EQ(recorder.Events().back().kind, LineEventKind::kWritten);
    EXPECT_EQ(recorder.Events().back().timeNs, startedNs);

    // The second DTR raise is refused, as by a driver that fails; the change
    // after it goes through again.
    RefuseLineChange(pty.SlavePath(), LineEventKind::kDtrOn, EIO, 1);
    EXPECT_TRUE(device.SetDtr(true).ok());
    EXPECT_EQ(device.SetDtr(true).code, EIO);
    EXPECT_TRUE(device.SetRts(true).ok());
    EXPECT_TRUE(device.SetDtr(true).ok());
    // A refused change is reported too, with done false. In order: DTR raised, DTR refused, RTS
    // raised, DTR raised again.
    std::vector<bool> done;
    for (const auto& e : recorder.Events())
        if (e.kind == LineEventKind::kDtrOn || e.kind == LineEventKind::kRtsOn)
            done.push_back(e.done);
    EXPECT_EQ(done, (std::vector<bool>{true, false, true, true}));
}
