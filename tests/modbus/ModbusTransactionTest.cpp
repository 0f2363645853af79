#include "modbus/ModbusTransaction.h"

#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "LineRecorder.h"
#include "LoadedMachine.h"
#include "ModbusFrames.h"
#include "PortFixture.h"
#include "WaitUntil.h"
#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "platform/Clock.h"

using namespace velmora;
using namespace velmora::modbus;
using velmora::test::Bytes;
using velmora::test::kLateMs;
using velmora::test::LastChunk;
using velmora::test::WithCrc;
using velmora::test::operator+;

namespace {

const Bytes kIdentRequest{0x01, 0x04, 0x80, 0x00, 0x00, 0x04, 0xD8, 0x09};
const Bytes kIdentData{0x00, 0x01, 0x03, 0xCA, 0x00, 0x00, 0x00, 0x00};
const Bytes kIdentReply = WithCrc({0x01, 0x04, 0x08, 0x00, 0x01, 0x03, 0xCA, 0, 0, 0, 0});
const Bytes kSwitchData{0x00, 0x01};
const Bytes kSwitchReply = WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01});

std::int64_t ElapsedMs(std::int64_t startNs) {
    return (platform::MonotonicNs() - startNs) / 1'000'000;
}

// The response time-out of the tests: long enough for the test body to answer
// within it on a loaded machine, and longer than the room an elapsed time's
// upper bound leaves, so that a bound still tells one wait from two.
constexpr int kResponseMs = 2 * kLateMs;

// The port on a pseudo-terminal whose other side the test body plays as the
// board; the transaction runs on a worker, as it does in the tool.
class Transaction : public test::PortOnPty {
  protected:
    void SetUp() override {
        test::PortOnPty::SetUp();
        port.responseTimeout = kResponseMs;
        ASSERT_TRUE(Connect(9600));
    }

    std::future<int> Identify() {
        return std::async(std::launch::async, [this] {
            return ReadRegisters(port, 1, kReadInputRegisters, 0x8000, 8, data, receivedLength);
        });
    }
    std::future<int> WriteSwitch() {
        return std::async(std::launch::async, [this] {
            return WriteRegisters(port, 1, 0x0141, kSwitchData.data(), kSwitchData.size());
        });
    }

    Bytes ReadRequest() { return ReadFromPort(30); }

    std::uint8_t data[8] = {};
    std::uint8_t receivedLength = 0xFF;
};

}  // namespace

TEST_F(Transaction, IdentificationReadsFourInputRegisters) {
    auto result = Identify();
    EXPECT_EQ(ReadRequest(), kIdentRequest);
    WriteToPort(kIdentReply);
    EXPECT_EQ(result.get(), kModbusOk);
    EXPECT_EQ(receivedLength, 8);
    EXPECT_EQ(Bytes(data, data + 8), kIdentData);
}

TEST_F(Transaction, WriteIsAcceptedOnItsEcho) {
    auto result = WriteSwitch();
    EXPECT_EQ(ReadRequest(), WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01, 0x02, 0x00, 0x01}));
    WriteToPort(Bytes{0x00, 0x13} + kSwitchReply);  // noise in front is skipped
    EXPECT_EQ(result.get(), kModbusOk);
}

TEST_F(Transaction, ExceptionReplyEndsAtOnceAndStaysInTheReceiveBuffer) {
    port.responseTimeout = 4 * kLateMs;
    const std::int64_t start = platform::MonotonicNs();
    auto result = WriteSwitch();
    ReadRequest();
    WriteToPort(WithCrc({0x01, 0x90, 0x02}));
    EXPECT_EQ(result.get(), kModbusIllegalDataAddress);
    EXPECT_LT(ElapsedMs(start), 3 * kLateMs) << "not at the end of the response time-out";
    // What the logo procedures inspect to tell "not supported" from a failure.
    const Bytes chunk = LastChunk(port);
    ASSERT_EQ(chunk.size(), 5u);
    EXPECT_EQ(chunk[1], 0x90);
    EXPECT_EQ(chunk[2], 0x02);
}

TEST_F(Transaction, SilenceEndsWith25AfterTheResponseTimeOut) {
    const std::int64_t start = platform::MonotonicNs();
    auto result = Identify();
    EXPECT_EQ(result.get(), kModbusNoReply);
    EXPECT_GE(ElapsedMs(start), kResponseMs);
    EXPECT_LT(ElapsedMs(start), kResponseMs + kLateMs);
    EXPECT_EQ(receivedLength, 0);
    EXPECT_EQ(data[0], 0) << "destination untouched";
}

TEST_F(Transaction, LateGarbageCostsASecondWaitOfTheResponseTimeOut) {
    const std::int64_t start = platform::MonotonicNs();
    auto result = Identify();
    ReadRequest();
    platform::SleepMs(250);
    WriteToPort({0x55, 0x55, 0x55, 0x55, 0x55, 0x55});
    // 21 for the garbage, then a whole further wait that ends in 25.
    EXPECT_EQ(result.get(), kModbusNoReply);
    EXPECT_GE(ElapsedMs(start), 250 + 60 + kResponseMs);
    EXPECT_LT(ElapsedMs(start), 250 + 60 + kResponseMs + kLateMs);
}

TEST_F(Transaction, ReplySplitByALongPauseIsNeverAccepted) {
    auto result = Identify();
    ReadRequest();
    WriteToPort(Bytes(kIdentReply.begin(), kIdentReply.begin() + 6));
    // Far beyond the 60 ms inter-byte time-out: even a reader the machine
    // holds back sees the first part alone.
    platform::SleepMs(kLateMs / 2);
    WriteToPort(Bytes(kIdentReply.begin() + 6, kIdentReply.end()));
    const int code = result.get();
    EXPECT_TRUE(code == kModbusNoFrame || code == kModbusNoReply) << code;
    EXPECT_EQ(receivedLength, 0);
}

TEST_F(Transaction, ExceptionCode21IsTakenForNoFrameAndTheWaitGoesOn) {
    auto result = Identify();
    ReadRequest();
    WriteToPort(WithCrc({0x01, 0x84, 21}));
    platform::SleepMs(kLateMs / 2);
    WriteToPort(kIdentReply);
    EXPECT_EQ(result.get(), kModbusOk);
    EXPECT_EQ(receivedLength, 8);
}

TEST_F(Transaction, RefusedRequestIsNotSentAgain) {
    port.Close();
    EXPECT_EQ(WriteSwitch().get(), kModbusSendRefused);
    EXPECT_EQ(port.Errors(), (std::vector<std::string>{"设备没有连接！"}));
}

TEST_F(Transaction, UnwrittenRequestGives24ThenTheBusyPortRefuses) {
    ASSERT_TRUE(pty.HoldToolOutput(true).ok());
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(WriteSwitch().get(), kModbusWriteTimedOut);
    // The request's hold, then the 200 ms write-wait time-out.
    EXPECT_GE(ElapsedMs(start), 12 + 200);
    EXPECT_LT(ElapsedMs(start), 12 + 200 + kLateMs);
    EXPECT_EQ(WriteSwitch().get(), kModbusSendRefused);
    EXPECT_EQ(port.Errors().back(), "数据发送忙！");

    // Once the line takes the held request, the port serves again.
    ASSERT_TRUE(pty.HoldToolOutput(false).ok());
    ASSERT_TRUE(port.WriteDone().Wait(10'000));
    ReadRequest();
    auto result = WriteSwitch();
    ReadRequest();
    WriteToPort(kSwitchReply);
    EXPECT_EQ(result.get(), kModbusOk);
}

TEST_F(Transaction, DeviceGoneWhileTheWriteIsPendingGives103) {
    ASSERT_TRUE(pty.HoldToolOutput(true).ok());
    // The wait for the write outlasts however long the machine holds the
    // test back before it pulls the device.
    port.writeWaitTimeout = 10'000;
    auto result = WriteSwitch();
    ASSERT_TRUE(test::WaitUntil([&] { return port.Busy(); }, 10'000));
    platform::SleepMs(50);
    pty.Close();
    EXPECT_EQ(result.get(), kModbusDeviceGone);
}

TEST_F(Transaction, DeviceGoneMidTransactionFailsCleanlyAndThePortReopens) {
    auto result = Identify();
    ReadRequest();
    pty.Close();
    const int code = result.get();
    EXPECT_TRUE(code == kModbusNoReply || code == kModbusDeviceGone) << code;
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(Identify().get(), kModbusDeviceGone);
    EXPECT_LT(ElapsedMs(start), kLateMs) << "a gone device fails at once";

    NewPty();
    port.Close();
    ASSERT_TRUE(Connect(9600));
    auto again = Identify();
    EXPECT_EQ(ReadRequest(), kIdentRequest);
    WriteToPort(kIdentReply);
    EXPECT_EQ(again.get(), kModbusOk);
}

TEST(TransactionLimits, RequestsBeyondTheBuffersAreRefusedUnsent) {
    CAsyncSerialPort port;  // never connected: a send would report "设备没有连接！"
    std::uint8_t data[256];
    std::uint8_t receivedLength = 0xFF;
    EXPECT_EQ(ReadRegisters(port, 1, kReadHoldingRegisters, 0, 250, data, receivedLength),
              kModbusSendRefused);
    EXPECT_EQ(receivedLength, 0);
    std::vector<std::uint8_t> big(238);
    EXPECT_EQ(WriteRegisters(port, 1, 0, big.data(), big.size()), kModbusSendRefused);
}

// ---------------------------------------------------------------------------
// The reply-end rule "length": a reply is complete at its last byte, and
// every other chunk is judged as under "gap".

namespace {

const Bytes kSwitchRequest = WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01, 0x02, 0x00, 0x01});

Bytes BadCrc(Bytes frame) {
    frame.back() ^= 0xFF;
    return frame;
}

class LengthRule : public Transaction {
  protected:
    // Reconnects with this inter-byte time-out and the length rule.
    void Reconnect(int interByteMs) {
        port.Close();
        port.interByteTimeout = interByteMs;
        port.replyEnd = ReplyEndRule::Length;
        ASSERT_TRUE(Connect(9600));
    }
};

}  // namespace

TEST_F(LengthRule, EveryReplyKindIsTakenAtItsLastByteNotAfterTheGap) {
    // A gap far beyond what the test allows: only the length can end these.
    Reconnect(4 * kLateMs);
    port.responseTimeout = 8 * kLateMs;
    struct Kind {
        const char* name;
        bool read;
        Bytes reply;
        int code;
    };
    const std::vector<Kind> kinds = {
        {"read reply", true, kIdentReply, kModbusOk},
        {"write echo", false, kSwitchReply, kModbusOk},
        {"exception", false, WithCrc({0x01, 0x90, 0x02}), kModbusIllegalDataAddress},
        {"exception code 0", true, WithCrc({0x01, 0x84, 0x00}), kModbusExceptionCodeZero},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        auto result = k.read ? Identify() : WriteSwitch();
        EXPECT_EQ(ReadRequest(), k.read ? kIdentRequest : kSwitchRequest);
        const std::int64_t start = platform::MonotonicNs();
        WriteToPort(k.reply);
        EXPECT_EQ(result.get(), k.code);
        EXPECT_LT(ElapsedMs(start), 2 * kLateMs) << "waited for the gap";
        EXPECT_EQ(LastChunk(port), k.reply);
    }
}

TEST_F(LengthRule, TheNextRequestWaitsForThreeAndAHalfCharactersOfSilence) {
    Reconnect(60);
    test::LineRecorder recorder(dir / "com1");
    // Two requests back to back, as the logo procedures send them.
    auto both = std::async(std::launch::async, [this] {
        const int first = WriteRegisters(port, 1, 0x0141, kSwitchData.data(), kSwitchData.size());
        return first == kModbusOk ? WriteRegisters(port, 1, 0x0141, kSwitchData.data(), 2) : first;
    });
    ReadRequest();
    WriteToPort(kSwitchReply);
    ReadRequest();
    WriteToPort(kSwitchReply);
    ASSERT_EQ(both.get(), kModbusOk);

    std::int64_t lastReadNs = 0;
    std::vector<std::int64_t> silencesNs;
    for (const auto& e : recorder.Events()) {
        if (e.kind == platform::LineEventKind::kRead) lastReadNs = e.timeNs;
        if (e.kind == platform::LineEventKind::kWritten && lastReadNs > 0)
            silencesNs.push_back(e.timeNs - lastReadNs);
    }
    ASSERT_EQ(silencesNs.size(), 1u);
    // 3.5 characters of 10 bits at 9600 baud, and no gap of 60 ms on top of it.
    EXPECT_GE(silencesNs[0], CAsyncSerialPort::InterFrameSilenceNs(port.lineSettings));
    EXPECT_GE(CAsyncSerialPort::InterFrameSilenceNs(port.lineSettings), 3'645'000);
    EXPECT_LT(silencesNs[0], test::kLateNs);
}

// Found by the test names' printer next to the rule itself.
namespace velmora::modbus {
void PrintTo(ReplyEndRule rule, std::ostream* out) {
    *out << NameOf(rule);
}
}  // namespace velmora::modbus

namespace {

// One reply as the test plays it: pieces of bytes, each after a pause.
struct Piece {
    int pauseMs;
    Bytes bytes;
};

struct VerdictCase {
    const char* name;
    bool read;  // the identification, else the switch write
    std::vector<Piece> pieces;
    std::set<int> codes;  // what the transaction may end with
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

// The inter-byte time-out of the table: long enough that a test thread held
// back by a loaded machine cannot split a reply by accident, short enough that
// a pause of kLateMs does.
constexpr int kTableGapMs = kLateMs / 2;

std::vector<Piece> Trickle(const Bytes& reply, int gapMs) {
    std::vector<Piece> pieces;
    for (std::uint8_t b : reply)
        pieces.push_back({gapMs, {b}});
    return pieces;
}

std::vector<VerdictCase> VerdictCases() {
    const Bytes head(kIdentReply.begin(), kIdentReply.begin() + 6);
    const Bytes tail(kIdentReply.begin() + 6, kIdentReply.end());
    return {
        {"NoiseInFront", true, {{0, Bytes{0x00, 0xFF, 0x01, 0x04} + kIdentReply}}, {kModbusOk}},
        {"SplitByAPause",
         true,
         {{0, head}, {kTableGapMs + kLateMs / 2, tail}},
         {kModbusNoFrame, kModbusNoReply}},
        {"BadCrc", true, {{0, BadCrc(kIdentReply)}}, {kModbusNoReply}},
        {"WrongAddress",
         true,
         {{0, WithCrc({0x02, 0x04, 0x08, 0x00, 0x01, 0x03, 0xCA, 0, 0, 0, 0})}},
         {kModbusNoReply}},
        {"Exception", false, {{0, WithCrc({0x01, 0x90, 0x02})}}, {kModbusIllegalDataAddress}},
        // Exception code 21 reads as "no frame": the reply right behind it in
        // the same chunk is never looked at, under either rule.
        {"Exception21ThenReply",
         true,
         {{0, WithCrc({0x01, 0x84, 21})}, {20, kIdentReply}},
         {kModbusNoReply}},
        {"Trickle", true, Trickle(kIdentReply, 20), {kModbusOk}},
    };
}

class SameVerdict : public Transaction,
                    public ::testing::WithParamInterface<std::tuple<ReplyEndRule, VerdictCase>> {
  protected:
    void SetUp() override {
        Transaction::SetUp();
        port.Close();
        port.interByteTimeout = kTableGapMs;
        port.replyEnd = std::get<0>(GetParam());
        ASSERT_TRUE(Connect(9600));
    }
};

}  // namespace

TEST_P(SameVerdict, UnderBothReplyEndRules) {
    const VerdictCase& c = std::get<1>(GetParam());
    auto result = c.read ? Identify() : WriteSwitch();
    ReadRequest();
    for (const Piece& piece : c.pieces) {
        platform::SleepMs(piece.pauseMs);
        WriteToPort(piece.bytes);
    }
    const int code = result.get();
    EXPECT_TRUE(c.codes.count(code)) << "code " << code;
    if (c.read) {
        EXPECT_EQ(receivedLength, code == kModbusOk ? 8 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SameVerdict,
                         ::testing::Combine(::testing::Values(ReplyEndRule::Gap,
                                                              ReplyEndRule::Length),
                                            ::testing::ValuesIn(VerdictCases())),
                         [](const auto& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });
