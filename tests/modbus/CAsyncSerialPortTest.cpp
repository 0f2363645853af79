/*
 * Exercises the serial port class against a pseudo-terminal, with the test body playing the device
 * on the other side. A test connects, sends or plays bytes in, then waits on one of the port's
 * events (WriteDone, WriteFailed, DataReceived) and compares what arrived. These events stay set
 * until Reset, so a test that expects several chunks resets between them. Two tests of pure
 * arithmetic need no port at all. Upper time bounds leave room for a loaded machine, while lower
 * bounds are exact, because returning early would be the real error.
 */
#include "modbus/CAsyncSerialPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineRecorder.h"
#include "LoadedMachine.h"
#include "ModbusFrames.h"
#include "PlayedRs485Driver.h"
#include "PortFixture.h"
#include "WaitUntil.h"
#include "platform/Clock.h"
#include "platform/SysError.h"

using namespace velmora;
using modbus::CAsyncSerialPort;
using test::Bytes;
using test::LastChunk;

namespace {

constexpr int kFast = 230400;  // a 4096-byte Send holds for 177 ms

// Since 7 is odd, i * 7 takes 256 different values before it repeats, so a lost, doubled or
// shifted byte shows up in a comparison. The seed tells two blocks apart: seed 0 starts 0, 7, 14
// and seed 99 starts 99, 106, 113.
Bytes Pattern(std::size_t n, int seed = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return b;
}

// Adds to the pseudo-terminal fixture a way to catch the port in the middle of a write, the state
// that the busy, time-out and device-gone tests start from.
class AsyncPort : public test::PortOnPty {
  protected:
    // Sends a request into a line whose receiver has stopped it: the write
    // stays pending.
    void SendPending(const Bytes& request) {
        // The hold has to be in place before Send, or the pseudo-terminal would take the bytes at
        // once and nothing would be pending.
        ASSERT_TRUE(pty.HoldToolOutput(true).ok());
        int error = -1;
        ASSERT_TRUE(port.Send(request.data(), request.size(), error));
        // Send returning true means the request was accepted, not that it was written: the port is
        // busy and WriteDone is still clear.
        ASSERT_TRUE(port.Busy());
        EXPECT_FALSE(port.WriteDone().IsSet());
    }
};

}  // namespace

TEST(AsyncPortTiming, TransmissionTimeCountsBitsAndSixTenthsOfACharacterUncut) {
    // Not cut to whole milliseconds: 8 bytes at 9600 8N1 are 8.33 ms on the
    // line, and RTS must stay up beyond that.
    const platform::LineSettings n81{9600, 8, platform::Parity::None, platform::StopBits::One};
    // The expected time is (bytes + 0.6) * bits per character / baud. 8N1 has 10 bits, so 75 bytes
    // at 1200 baud give 75.6 * 10 / 1200 = 630 ms; odd parity adds an eleventh bit and makes it
    // 693 ms.
    struct Case {
        platform::LineSettings line;
        std::size_t bytes;
        std::int64_t ns;
    } cases[] = {
        {n81, 8, 8'958'334},    // 8.6 characters of 1.0417 ms
        {n81, 11, 12'083'334},  // 11.6
        {n81, 75, 78'750'000},  // 75.6
        {n81, 0, 625'000},      // 0.6 of a character
        {{1200, 8, platform::Parity::None, platform::StopBits::One}, 75, 630'000'000},
        {{1200, 8, platform::Parity::Odd, platform::StopBits::One}, 75, 693'000'000},
    };
    // One nanosecond of tolerance lets the result be rounded either way: 8.6 characters are
    // 8,958,333.3 ns.
    for (const Case& c : cases)
        EXPECT_NEAR(CAsyncSerialPort::TransmissionTimeNs(c.line, c.bytes), c.ns, 1) << c.bytes;
}

TEST(AsyncPortTiming, SilenceBetweenFramesIsThreeAndAHalfCharactersUpTo19200Baud) {
    using platform::Parity;
    using platform::StopBits;
    // 3.5 characters of 10 bits at 9600 baud are 35 / 9600 s = 3.646 ms. At 38400 baud the same
    // sum would give only 0.911 ms, so the last row proves that the fixed 1.75 ms replaces it.
    const struct {
        platform::LineSettings line;
        std::int64_t ns;
    } cases[] = {
        {{9600, 8, Parity::None, StopBits::One}, 3'645'834},
        {{19200, 8, Parity::None, StopBits::One}, 1'822'917},
        {{1200, 8, Parity::Odd, StopBits::One}, 32'083'334},
        {{38400, 8, Parity::None, StopBits::One}, 1'750'000},  // fixed above 19200
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CAsyncSerialPort::InterFrameSilenceNs(c.line), c.ns, 1) << c.line.baud;
}

TEST_F(AsyncPort, SendRefusesTooLongAndClosedWithTheirMessages) {
    const Bytes big = Pattern(4097);
    // Starting from -1 shows that Send itself sets the code. A refusal by the port leaves 0, which
    // tells it from an error of the system.
    int error = -1;
    EXPECT_FALSE(port.Send(big.data(), 8, error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(Connect(kFast));
    EXPECT_FALSE(port.Send(big.data(), 4097, error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(port.Busy());
    // The messages come in the order of the refusals: not connected first, then data too long.
    EXPECT_EQ(port.Errors(), (std::vector<std::string>{"设备没有连接！", "发送数据过长！"}));

    // 4096 bytes go out whole, and the write is reported done.
    ASSERT_TRUE(port.Send(big.data(), 4096, error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(port.WriteDone().Wait(10'000));
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(ReadFromPort(), Bytes(big.begin(), big.begin() + 4096));
}

TEST_F(AsyncPort, SendHoldsForTheTransmissionTime) {
    ASSERT_TRUE(Connect(9600));
    const Bytes block = Pattern(75);
    int error = -1;
    const std::int64_t start = platform::MonotonicNs();
    ASSERT_TRUE(port.Send(block.data(), block.size(), error));
    // A pseudo-terminal does not pace bytes to the baud rate, so these 78.75 ms (75.6 characters)
    // can only come from the hold inside Send.
    EXPECT_GE(platform::MonotonicNs() - start, 78'750'000);
    EXPECT_LT(platform::MonotonicNs() - start, 78'750'000 + test::kLateNs);
    EXPECT_EQ(ReadFromPort(), block);
}

TEST_F(AsyncPort, PendingWriteKeepsThePortBusyUntilTheDeviceTakesIt) {
    ASSERT_TRUE(Connect(kFast));
    const Bytes request = Pattern(75);
    SendPending(request);

    // Another seed and length, so that the reads below can tell which of the two requests came
    // out.
    const Bytes other = Pattern(8, 99);
    int error = -1;
    EXPECT_FALSE(port.Send(other.data(), other.size(), error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(port.Errors().back(), "数据发送忙！");
    // The refused Send leaves the pending write alone: its bytes still go out.
    EXPECT_TRUE(port.Busy());

    ASSERT_TRUE(pty.HoldToolOutput(false).ok());
    EXPECT_TRUE(port.WriteDone().Wait(10'000));
    EXPECT_FALSE(port.Busy());
    EXPECT_EQ(ReadFromPort(), request);
    // With the first write finished the same request is now accepted, so the earlier refusal left
    // no lasting state behind.
    EXPECT_TRUE(port.Send(other.data(), other.size(), error));
    EXPECT_EQ(ReadFromPort(), other);
}

TEST_F(AsyncPort, StuckWriteEndsAfterTheDriverWriteTimeOut) {
    port.writeWaitTimeout = 30;  // 10 ms per byte + 10 ms: 8 bytes give up after 90 ms
    ASSERT_TRUE(Connect(kFast));
    SendPending(Pattern(8));
    // The line is never released here, so only the time-out can set this event. A write given up
    // this way counts as done, not as failed; WriteFailed is what a vanished device raises.
    EXPECT_TRUE(port.WriteDone().Wait(5000));
    EXPECT_FALSE(port.Busy());
    EXPECT_FALSE(port.WriteFailed().IsSet());
}

TEST_F(AsyncPort, CloseTwiceIsHarmlessAndConnectOnAnOpenPortReopensIt) {
    ASSERT_TRUE(Connect(9600));
    // The device is held exclusively: this only succeeds if Connect closed it first.
    ASSERT_TRUE(Connect(9600));
    EXPECT_TRUE(port.Errors().empty());
    port.Close();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    int error = -1;
    const Bytes request = Pattern(8);
    EXPECT_FALSE(port.Send(request.data(), request.size(), error));
    ASSERT_TRUE(Connect(9600));
    EXPECT_TRUE(port.Send(request.data(), request.size(), error));
    EXPECT_EQ(ReadFromPort(), request);
}

TEST_F(AsyncPort, ConnectFailsForAMissingPortAndAnUnsupportedSpeed) {
    // Port 2 has no device behind it, while port 1 below exists and fails on its speed alone. Each
    // attempt adds one message.
    EXPECT_FALSE(port.Connect(2, 9600));
    EXPECT_FALSE(port.Connect(1, 1234));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Errors().size(), 2u);
    // The failed attempt left nothing locked.
    EXPECT_TRUE(Connect(9600));
}

TEST_F(AsyncPort, BytesWithShortGapsFormOneChunkAndALongPauseSplitsIt) {
    ASSERT_TRUE(Connect(9600));
    // A gap of 20 ms, well under the inter-byte time-out of 60 ms. A machine
    // that holds the test back between the two writes makes the gap longer:
    // such a try shows nothing, and is made again once the line is quiet.
    const Bytes reply = Pattern(13);
    bool shortGap = false;
    for (int attempt = 0; attempt < 5 && !shortGap; ++attempt) {
        // Reset before writing, or the Wait below could return on a chunk left from the previous
        // try.
        port.DataReceived().Reset();
        const std::int64_t firstNs = platform::MonotonicNs();
        WriteToPort(Bytes(reply.begin(), reply.begin() + 4));
        platform::SleepMs(20);
        WriteToPort(Bytes(reply.begin() + 4, reply.end()));
        // Measured from before the first write to after the second, so it overstates the gap
        // between them. The 40 ms limit stays 20 ms under the inter-byte time-out.
        shortGap = platform::MonotonicNs() - firstNs < 40'000'000;
        ASSERT_TRUE(port.DataReceived().Wait(10'000));
        if (shortGap)
            EXPECT_EQ(LastChunk(port), reply);
        else
            platform::SleepMs(500);
    }
    ASSERT_TRUE(shortGap) << "the machine never wrote the two parts within 40 ms";
    port.DataReceived().Reset();

    // A pause longer than the inter-byte time-out: two chunks, the second
    // overwriting the first from the start.
    const Bytes first = Pattern(5, 1), second = Pattern(8, 2);
    WriteToPort(first);
    platform::SleepMs(200);
    ASSERT_TRUE(port.DataReceived().Wait(10'000));
    EXPECT_EQ(LastChunk(port), first);
    port.DataReceived().Reset();
    WriteToPort(second);
    ASSERT_TRUE(port.DataReceived().Wait(10'000));
    EXPECT_EQ(LastChunk(port), second);
}

TEST_F(AsyncPort, ChunkCompletesAt4096BytesWithoutAGap) {
    ASSERT_TRUE(Connect(kFast));
    // More than one chunk holds, written without a pause: the full buffer has to end the chunk,
    // not silence.
    WriteToPort(Pattern(5000));
    ASSERT_TRUE(port.DataReceived().Wait(10'000));
    EXPECT_EQ(LastChunk(port), Pattern(4096));
}

TEST_F(AsyncPort, IdleReaderDoesNotWakeUp) {
    ASSERT_TRUE(Connect(9600));
    // Lets wake-ups caused by connecting pass before the count is taken. The 500 ms that follow
    // span several inter-byte time-outs, so a reader that polled at that interval would be
    // noticed.
    platform::SleepMs(100);
    const auto before = port.ReaderWakeups();
    platform::SleepMs(500);
    EXPECT_EQ(port.ReaderWakeups(), before);
}

TEST_F(AsyncPort, DeviceGoneStopsTheReaderQuietlyAndThePortReopens) {
    ASSERT_TRUE(Connect(9600));
    WriteToPort({0x01, 0x04});  // the device goes away in the middle of a reply
    // Shorter than the 60 ms inter-byte time-out, so the chunk is still open when the device goes.
    platform::SleepMs(20);
    pty.Close();
    // The reader reports the device gone once it has seen the hang-up.
    ASSERT_TRUE(test::WaitUntil([&] { return !port.Errors().empty(); }, 10'000));
    platform::SleepMs(100);
    const auto before = port.ReaderWakeups();
    platform::SleepMs(500);
    // A hang-up stays signalled on the descriptor, so a reader that went on waiting on it would
    // return at once, over and over.
    EXPECT_LE(port.ReaderWakeups() - before, 1u) << "the reader must not spin on a hung-up device";

    const Bytes request = Pattern(8);
    // Starts at 0 because here, unlike in a refusal, Send must put a system error code in it.
    int error = 0;
    EXPECT_FALSE(port.Send(request.data(), request.size(), error));
    EXPECT_TRUE(platform::IsDeviceGoneCode(error)) << error;
    EXPECT_FALSE(port.Busy());

    NewPty();
    port.Close();
    ASSERT_TRUE(Connect(9600));
    ASSERT_TRUE(port.Send(request.data(), request.size(), error));
    EXPECT_EQ(ReadFromPort(), request);
    // Receiving is tried as well as sending, since the reader stopped at the hang-up and has to
    // run again after the reopening.
    WriteToPort({0x05, 0x06, 0x07});
    ASSERT_TRUE(port.DataReceived().Wait(10'000));
    EXPECT_EQ(LastChunk(port), (Bytes{0x05, 0x06, 0x07}));
}

TEST_F(AsyncPort, DeviceGoneWithAWritePendingFailsTheWrite) {
    ASSERT_TRUE(Connect(kFast));
    SendPending(Pattern(8));
    pty.Close();
    // The counterpart of the write time-out: losing the device sets WriteFailed and leaves
    // WriteDone clear, yet the port is no longer busy either way.
    EXPECT_TRUE(port.WriteFailed().Wait(10'000));
    EXPECT_FALSE(port.Busy());
    EXPECT_FALSE(port.WriteDone().IsSet());
}

TEST(AsyncPortThread, SecondStartIsReportedToTheMessageBoxHook) {
    // Declared before the port because the hook keeps a reference to it; the port is destroyed
    // first.
    std::vector<std::string> boxes;
    test::TempDir dir;
    test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    platform::PseudoTerminal pty;
    ASSERT_TRUE(pty.Create().ok());
    ASSERT_TRUE(pty.LinkSlaveAt(dir / "com4").ok());
    CAsyncSerialPort port;
    port.SetMessageBoxHook([&](const std::string& text) { boxes.push_back(text); });
    ASSERT_TRUE(port.Connect(4, 9600));
    // Connect has already started the thread, so this explicit call is the second start.
    EXPECT_FALSE(port.Start());
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"Thread already running - you  can't call start once!"}));
    port.Close();
}

namespace {

// Either edge counts, so a false result means RTS was not touched by the tool in the recorded
// time.
bool AnyRtsChange(const test::LineRecorder& recorder) {
    for (const auto& e : recorder.Events())
        if (e.kind == platform::LineEventKind::kRtsOn || e.kind == platform::LineEventKind::kRtsOff)
            return true;
    return false;
}

}  // namespace

TEST_F(AsyncPort, DriverKeyingRefusedFallsBackToTheToolsOwnHoldAndIsToldOnce) {
    port.rtsKeying = modbus::RtsKeying::Driver;
    // Created before Connect, so that it also catches the notes written while the port opens.
    test::LineRecorder recorder(dir / "com1");
    ASSERT_TRUE(Connect(9600));  // a pseudo-terminal has no RS-485 mode
    EXPECT_EQ(port.RtsKeyingInForce(), modbus::RtsKeying::Hold);
    const std::string refusal = port.TakeKeyingRefusal();
    EXPECT_NE(refusal.find("TIOCGRS485"), std::string::npos) << refusal;
    // Taking the refusal empties it, and the reopening below does not fill it again.
    EXPECT_EQ(port.TakeKeyingRefusal(), "");
    port.Close();
    ASSERT_TRUE(Connect(9600));
    EXPECT_EQ(port.TakeKeyingRefusal(), "") << "told once in the port's life";
    ASSERT_FALSE(recorder.Notes().empty());
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(recorder.Notes().front().rfind("RS-485 mode refused by the driver", 0), 0u);

    const Bytes request = Pattern(8);
    int error = -1;
    ASSERT_TRUE(port.Send(request.data(), request.size(), error));
    EXPECT_EQ(ReadFromPort(), request);
    EXPECT_TRUE(AnyRtsChange(recorder)) << "the tool keys RTS itself";
}

TEST_F(AsyncPort, DriverKeyingLeavesRtsToTheDriverAndStillTakesTheTransmissionTime) {
    // Has to exist before Connect, which asks the driver for RS-485 mode; without it the request
    // would be refused as in the test above.
    test::PlayedRs485Driver driver;
    port.rtsKeying = modbus::RtsKeying::Driver;
    test::LineRecorder recorder(dir / "com1");
    ASSERT_TRUE(Connect(9600));
    EXPECT_EQ(port.RtsKeyingInForce(), modbus::RtsKeying::Driver);
    EXPECT_EQ(port.TakeKeyingRefusal(), "");
    EXPECT_EQ(recorder.Notes(),
              (std::vector<std::string>{"RTS keyed by the driver (RS-485 mode)",
                                        "reply end: gap (a reply is complete after 60 ms of "
                                        "silence)"}));

    const Bytes block = Pattern(75);
    int error = -1;
    const std::int64_t start = platform::MonotonicNs();
    ASSERT_TRUE(port.Send(block.data(), block.size(), error));
    const std::int64_t tookNs = platform::MonotonicNs() - start;
    // Handing RTS to the driver does not shorten Send: it still holds for 75.6 characters.
    EXPECT_GE(tookNs, CAsyncSerialPort::TransmissionTimeNs(port.lineSettings, 75));
    EXPECT_LT(tookNs, CAsyncSerialPort::TransmissionTimeNs(port.lineSettings, 75) + test::kLateNs);
    EXPECT_EQ(ReadFromPort(), block);
    EXPECT_FALSE(AnyRtsChange(recorder));

    port.Close();  // the driver gets its own parameters back
    EXPECT_EQ(driver.InForce().flags & SER_RS485_ENABLED, 0u);
}
