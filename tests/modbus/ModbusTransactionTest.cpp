#include "modbus/ModbusTransaction.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "ModbusFrames.h"
#include "PortFixture.h"
#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "platform/Clock.h"

using namespace velmora;
using namespace velmora::modbus;
using velmora::test::Bytes;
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

// The port on a pseudo-terminal whose other side the test body plays as the
// board; the transaction runs on a worker, as it does in the tool.
class Transaction : public test::PortOnPty {
  protected:
    void SetUp() override {
        test::PortOnPty::SetUp();
        port.responseTimeout = 400;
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
    port.responseTimeout = 1500;
    const std::int64_t start = platform::MonotonicNs();
    auto result = WriteSwitch();
    ReadRequest();
    WriteToPort(WithCrc({0x01, 0x90, 0x02}));
    EXPECT_EQ(result.get(), kModbusIllegalDataAddress);
    EXPECT_LT(ElapsedMs(start), 1200);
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
    EXPECT_GE(ElapsedMs(start), 400);
    EXPECT_LT(ElapsedMs(start), 400 + 250);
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
    EXPECT_GE(ElapsedMs(start), 250 + 60 + 400);
    EXPECT_LT(ElapsedMs(start), 250 + 60 + 400 + 250);
}

TEST_F(Transaction, ReplySplitByALongPauseIsNeverAccepted) {
    auto result = Identify();
    ReadRequest();
    WriteToPort(Bytes(kIdentReply.begin(), kIdentReply.begin() + 6));
    platform::SleepMs(150);
    WriteToPort(Bytes(kIdentReply.begin() + 6, kIdentReply.end()));
    const int code = result.get();
    EXPECT_TRUE(code == kModbusNoFrame || code == kModbusNoReply) << code;
    EXPECT_EQ(receivedLength, 0);
}

TEST_F(Transaction, ExceptionCode21IsTakenForNoFrameAndTheWaitGoesOn) {
    auto result = Identify();
    ReadRequest();
    WriteToPort(WithCrc({0x01, 0x84, 21}));
    platform::SleepMs(150);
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
    EXPECT_LT(ElapsedMs(start), 12 + 200 + 250);
    EXPECT_EQ(WriteSwitch().get(), kModbusSendRefused);
    EXPECT_EQ(port.Errors().back(), "数据发送忙！");

    // Once the line takes the held request, the port serves again.
    ASSERT_TRUE(pty.HoldToolOutput(false).ok());
    ASSERT_TRUE(port.WriteDone().Wait(2000));
    ReadRequest();
    auto result = WriteSwitch();
    ReadRequest();
    WriteToPort(kSwitchReply);
    EXPECT_EQ(result.get(), kModbusOk);
}

TEST_F(Transaction, DeviceGoneWhileTheWriteIsPendingGives103) {
    ASSERT_TRUE(pty.HoldToolOutput(true).ok());
    auto result = WriteSwitch();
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
    EXPECT_LT(ElapsedMs(start), 300) << "a gone device fails at once";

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
