// The HART serial port over pseudo-terminal pairs: naming, opening, the reader,
// the timed write, and a device that goes away.
#include "hart/CMySerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "hart/LineTime.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminal.h"
#include "platform/Thread.h"

using namespace velmora;
using namespace velmora::hart;
using platform::PseudoTerminal;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A port that records what its reader hands over.
class RecordingPort : public CMySerialPort {
  public:
    // Closes here and not just in the base class, because the reader calls the OnReceive override
    // and uses the lock, buffer and event below, which must outlive its last call.
    ~RecordingPort() override { Close(); }
    void OnReceive(const std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard guard(lock_);
        received_.insert(received_.end(), bytes, bytes + count);
        // Set while the lock is held. WaitFor checks the size and resets the event under the same
        // lock, so an arrival cannot fall between those two steps and go unnoticed.
        arrived_.Set();
    }
    // Waits until at least n bytes have arrived (generous time-out).
    Bytes WaitFor(std::size_t n) {
        const platform::Deadline deadline(5000);
        for (;;) {
            {
                std::lock_guard guard(lock_);
                // Hands back a copy of everything recorded so far, which can be more than n, or
                // fewer once the deadline has passed. Nothing is removed, so a second call sees
                // the same bytes again.
                if (received_.size() >= n || deadline.Expired()) return received_;
                arrived_.Reset();
            }
            // The short slice makes the loop look at the deadline again even when no more bytes
            // come.
            arrived_.Wait(50);
        }
    }

  private:
    std::mutex lock_;
    Bytes received_;
    platform::ManualResetEvent arrived_;
};

// Collects at the far end what the port wrote. One read may bring only part of a request, so it
// loops until n bytes are there. On a time-out, a wait that is not Ready or a read error it
// returns what it has, and the caller's comparison then fails.
Bytes ReadFromMaster(PseudoTerminal& pty, std::size_t n) {
    Bytes got;
    const platform::Deadline deadline(5000);
    while (got.size() < n && !deadline.Expired()) {
        if (pty.WaitReadable({}, deadline.RemainingMsForPoll()) != platform::DeviceWait::Ready)
            break;
        std::uint8_t buffer[256];
        std::size_t count = 0;
        if (pty.Read(buffer, sizeof buffer, count)) break;
        got.insert(got.end(), buffer, buffer + count);
    }
    return got;
}

class PortOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Create().ok());
        ASSERT_TRUE(pty.LinkSlaveAt(ports / "com1").ok());
    }
    // The order of these members matters: env takes its value from ports, so the directory has to
    // exist first, and in reverse order pty and env go before the directory does.
    test::TempDir ports;
    test::ScopedEnv env{"VELMORA_PORTS", ports.Path().string()};
    PseudoTerminal pty;
};

double MsSince(std::int64_t startNs) {
    return static_cast<double>(platform::MonotonicNs() - startNs) / 1e6;
}

}  // namespace

TEST(HartLineTime, CountsHalfACharacterMoreThanTheBytes) {
    struct Case {
        std::size_t count;
        int dataBits, stopCode, parityCode;
        double ms;
    };
    // The time is (count + 0.5) characters times the bits per character, at 1200 baud. Ten bytes
    // of 11 bits (start, eight data, parity, stop) take 10.5 * 11 / 1.2 = 96.25 ms; a count of 0
    // leaves the half character, 5.5 / 1.2 = 4.5833 ms.
    for (const Case c : {Case{10, 8, 0, 1, 96.25}, Case{18, 8, 0, 1, 169.5833},
                         Case{82, 8, 0, 1, 756.25}, Case{0, 8, 0, 1, 4.5833},
                         Case{0, 8, 0, 0, 5.0 / 1.2},      // no parity, one stop bit: 10 bits
                         Case{0, 8, 2, 1, 6.0 / 1.2},      // odd parity, two stop bits: 12 bits
                         Case{0, 8, 1, 1, 5.75 / 1.2},     // one and a half
                         Case{0, 8, 9, 1, 5.75 / 1.2}}) {  // unknown code counts as 1.5
        EXPECT_NEAR(LineTimeMs(c.count, 1200, c.dataBits, c.stopCode, c.parityCode), c.ms, 1e-3)
            << c.count << " bytes, stop " << c.stopCode << ", parity " << c.parityCode;
    }
}

TEST_F(PortOnPty, DevicePathOfComNamesInAnyCase) {
    const std::string dir = ports.Path().string();
    EXPECT_EQ(DevicePathForPortName("COM3"), dir + "/com3");
    EXPECT_EQ(DevicePathForPortName("com12"), dir + "/com12");
    // Text in front of the COM name is dropped and the result is lower case.
    EXPECT_EQ(DevicePathForPortName("my cOm7"), dir + "/com7");
    EXPECT_EQ(DevicePathForPortName("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPortName(dir + "/com5"), dir + "/com5");
    EXPECT_EQ(DevicePathForPortName("ttyS0"), "ttyS0");
    // COM without a number gives an empty path, whereas a name without COM, such as ttyS0, passes
    // through unchanged.
    EXPECT_EQ(DevicePathForPortName("COM"), "");
    EXPECT_EQ(DevicePathForPortName("COMx"), "");
}

TEST_F(PortOnPty, OpensALowerCaseNameAndCarriesBytesBothWays) {
    RecordingPort port;
    ASSERT_EQ(port.Open("com1"), 1) << port.OpenError().Text();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Name(), "com1");
    // The settings in force right after Open, with no call to SetCommParams: 1200 baud, 8 data
    // bits, one stop bit (code 0) and odd parity (code 1).
    EXPECT_EQ(port.Baud(), 1200);
    EXPECT_EQ(port.DataBits(), 8);
    EXPECT_EQ(port.StopBitsCode(), 0);
    EXPECT_EQ(port.ParityCode(), 1);

    const Bytes reply{0xFF, 0xFF, 0x06, 0x80, 0x00};
    ASSERT_TRUE(pty.WriteAll(reply.data(), reply.size(), 1000).ok());
    EXPECT_EQ(port.WaitFor(reply.size()), reply);

    const Bytes request{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(port.WriteTimed(request.data(), request.size()), 1);
    EXPECT_EQ(ReadFromMaster(pty, request.size()), request);

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.ReaderRunning());
    EXPECT_EQ(port.Name(), "");
    EXPECT_EQ(port.Baud(), -1);
}

TEST_F(PortOnPty, OpenWithTheSameNameKeepsTheOpenDevice) {
    RecordingPort port;
    ASSERT_EQ(port.Open("COM1"), 1);
    // COM1 now leads to another line: only a real reopen would follow it.
    PseudoTerminal other;
    ASSERT_TRUE(other.Create().ok());
    ASSERT_TRUE(other.LinkSlaveAt(ports / "com1").ok());

    // The name equals the one already open, so this returns 1 and leaves the device alone; bytes
    // from the first pair must still arrive.
    ASSERT_EQ(port.Open("COM1"), 1);
    const Bytes bytes{0x01, 0x02, 0x03};
    ASSERT_TRUE(pty.WriteAll(bytes.data(), bytes.size(), 1000).ok());
    EXPECT_EQ(port.WaitFor(bytes.size()), bytes) << "still on the first line";

    // Another spelling is another name: the port closes and opens COM1 anew.
    ASSERT_EQ(port.Open("com1"), 1);
    EXPECT_EQ(port.WriteTimed(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(ReadFromMaster(other, bytes.size()), bytes);
}

TEST_F(PortOnPty, OpenFailsForAMissingOrBusyDeviceAndCloseIsSafeWhenNeverOpened) {
    RecordingPort never;
    never.Close();
    never.Close();
    EXPECT_FALSE(never.IsOpen());
    // With no device open even an empty write gives 0; on an open port the same call gives 1 after
    // its hold.
    EXPECT_EQ(never.WriteTimed(nullptr, 0), 0);

    RecordingPort missing;
    // Nothing is linked as com2 in the temporary directory, hence ENOENT.
    EXPECT_EQ(missing.Open("COM2"), 0);
    EXPECT_EQ(missing.OpenError().code, ENOENT);
    EXPECT_FALSE(missing.IsOpen());

    RecordingPort first;
    RecordingPort second;
    ASSERT_EQ(first.Open("COM1"), 1);
    // An open port keeps its device to itself, so the second port gets EBUSY until the first one
    // closes.
    EXPECT_EQ(second.Open("COM1"), 0);
    EXPECT_EQ(second.OpenError().code, EBUSY);
    first.Close();
    EXPECT_EQ(second.Open("COM1"), 1) << second.OpenError().Text();
}

TEST_F(PortOnPty, WriteHoldsForTheLineTime) {
    RecordingPort port;
    ASSERT_EQ(port.Open("COM1"), 1);
    std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(port.WriteTimed(nullptr, 0), 1);
    const double zeroMs = MsSince(start);
    EXPECT_GE(zeroMs, 4.5833);
    // The lower bound is the line time itself; the 250 ms on top leave room for scheduling delays.
    EXPECT_LT(zeroMs, 4.5833 + 250);

    const Bytes request(10, 0xFF);
    start = platform::MonotonicNs();
    EXPECT_EQ(port.WriteTimed(request.data(), request.size()), 1);
    EXPECT_GE(MsSince(start), 96.25);
    EXPECT_LT(MsSince(start), 96.25 + 250);

    // The line time follows the settings in force: no parity, one stop bit.
    ASSERT_EQ(port.SetCommParams(1200, 8, 0, 0), 1);
    start = platform::MonotonicNs();
    EXPECT_EQ(port.WriteTimed(request.data(), request.size()), 1);
    const double tenBitMs = MsSince(start);
    EXPECT_GE(tenBitMs, 87.5);
    EXPECT_LT(tenBitMs, 87.5 + 250);
    EXPECT_EQ(port.SetCommParams(1200, 8, 0, 3), 0) << "mark parity is not offered";
}

TEST_F(PortOnPty, ADeviceGoneMidWriteFailsFastAndTheReaderDoesNotSpin) {
    RecordingPort port;
    ASSERT_EQ(port.Open("COM1"), 1);
    // 82 bytes hold the writer for 82.5 * 11 / 1.2 = 756.25 ms, so a close after 100 ms falls well
    // inside the hold.
    const Bytes block(82, 0x55);
    // Starts at -1, which is neither result of WriteTimed checked here. The writer thread sets it,
    // and the test reads it only after a successful Join.
    int firstResult = -1;
    platform::Thread writer;
    ASSERT_TRUE(writer.Start([&] { firstResult = port.WriteTimed(block.data(), block.size()); }));
    platform::SleepMs(100);
    pty.Close();  // the adapter is pulled while the request is on the line
    ASSERT_TRUE(writer.Join(5000));
    EXPECT_EQ(firstResult, 1) << "the bytes had been taken before the device went";

    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(port.WriteTimed(block.data(), block.size()), 0);
    EXPECT_LT(MsSince(start), 2000.0) << "no hold for a write that failed";
    EXPECT_NE(port.LastWriteError().code, 0);

    // The reader has seen the hang-up and now only waits for Close.
    const std::clock_t cpuBefore = std::clock();
    platform::SleepMs(300);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuMs, 100.0);
    EXPECT_TRUE(port.ReaderRunning());
    port.Close();
    EXPECT_FALSE(port.ReaderRunning());
}
