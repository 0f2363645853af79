// The simulated MODBUS board on a SimLine, spoken to by the tool's own port
// and codec over the pseudo-terminal.
#include "sim/ModbusBoard.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ModbusFrames.h"
#include "ScopedEnv.h"
#include "modbus/CAsyncSerialPort.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "modbus/ModbusTransaction.h"
#include "platform/Clock.h"
#include "sim/SimLine.h"

using namespace velmora;
using namespace velmora::modbus;
using Kind = sim::BoardEvent::Kind;

namespace {

// 9600 baud at 10 bits per character: 10 / 9600 s is about 1042 microseconds.
constexpr int kCharacterUs9600 = 1042;

// The pair of registers one board type listens on. The types share neither, so a write meant for
// the other type is refused.
struct Registers {
    std::uint16_t logo;
    std::uint16_t switchRegister;
};

class ModbusBoardOnLine : public ::testing::Test {
  protected:
    // The handler goes in before the board starts, and the port connects last, when there is
    // something to connect to. Events are stored under the mutex and each one wakes WaitForEvents.
    void SetUp() override {
        board->onEvent = [this](const sim::BoardEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            changed_.notify_all();
        };
        ASSERT_TRUE(line.Start(dir / "com1", kCharacterUs9600).ok());
        ASSERT_TRUE(board->Start(line));
        ASSERT_TRUE(Connect());
    }
    // The board's handler uses the mutex and the event list, which are destroyed before the board
    // itself, so the board has to be stopped here while they still exist.
    void TearDown() override {
        port.Close();
        board->Stop();
        line.Stop();
    }

    // Also used to reconnect after the adapter was lost. The settings in force can be read only
    // once the port is open, so they are stored after Connect has succeeded.
    bool Connect() {
        port.responseTimeout = 1000;
        if (!port.Connect(1, 9600)) return false;
        port.lineSettings = port.LineSettingsInForce();
        return true;
    }

    void Command(const std::string& text) {
        std::string reply;
        ASSERT_TRUE(board->Command(text, reply)) << text << ": " << reply;
    }

    // The identification: the board type, or -1 with the code in code.
    int Identify(std::uint8_t slave = 1, int* code = nullptr) {
        // The type stands high byte first in bytes 2 and 3: 03 CA is 970 and 04 D2 is 1234. Two
        // bytes cannot give -1, so that value is free to mean failure. The result goes to code
        // before the early return, so callers get the reason too.
        std::uint8_t data[8] = {};
        std::uint8_t length = 0;
        const int result = ReadRegisters(port, slave, kReadInputRegisters, 0x8000, 8, data, length);
        if (code) *code = result;
        if (result != kModbusOk) return -1;
        EXPECT_EQ(length, 8);
        return data[2] << 8 | data[3];
    }

    static Registers RegistersOf(int type) {
        return type == 970 ? Registers{0x0416, 0x0141} : Registers{0x401B, 0x105B};
    }

    int WriteBlock(std::uint16_t logoRegister, int k, const std::array<std::uint8_t, 768>& logo) {
        // Two bytes of offset, high byte first, then 64 of logo. Block 5 starts at 320 and sends
        // 01 40. k must lie in 0 to 11, or the copy would run past the logo.
        std::uint8_t payload[66];
        payload[0] = static_cast<std::uint8_t>(k * 64 >> 8);
        payload[1] = static_cast<std::uint8_t>(k * 64);
        std::copy(logo.begin() + k * 64, logo.begin() + k * 64 + 64, payload + 2);
        return WriteRegisters(port, 1, logoRegister, payload, sizeof payload);
    }

    int WriteSwitch(std::uint16_t switchRegister, int value) {
        const std::uint8_t payload[2] = {0x00, static_cast<std::uint8_t>(value)};
        return WriteRegisters(port, 1, switchRegister, payload, 2);
    }

    // Events come from the board's side, so one may still be on its way when the write has already
    // been answered. After five seconds the list is returned as it stands, perhaps too short,
    // which is why callers check its size.
    std::vector<sim::BoardEvent> WaitForEvents(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() >= count; });
        return events_;
    }

    test::TempDir dir;
    test::ScopedEnv env{"VELMORA_PORTS", dir.Path().string()};
    sim::SimLine line;
    std::unique_ptr<sim::Board> board = sim::MakeModbusBoard();
    CAsyncSerialPort port;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<sim::BoardEvent> events_;
};

std::array<std::uint8_t, 768> SampleLogo() {
    std::array<std::uint8_t, 768> logo;
    // Only the low byte is kept: i = 7 gives 270, stored as 14. Neighbouring bytes differ, so
    // shifted data would not match.
    for (std::size_t i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return logo;
}

}  // namespace

TEST_F(ModbusBoardOnLine, WholeWriteOfBothBoardTypes) {
    const std::array<std::uint8_t, 768> logo = SampleLogo();
    // Events are not cleared between the types, so the count grows from 3 to 6 and the checks look
    // at the last three.
    std::size_t expectedEvents = 0;
    for (int type : {970, 1234}) {
        SCOPED_TRACE(type);
        Command("type " + std::to_string(type));
        ASSERT_EQ(Identify(), type);
        const Registers registers = RegistersOf(type);
        for (int k = 0; k < 12; ++k)
            ASSERT_EQ(WriteBlock(registers.logo, k, logo), kModbusOk) << k;
        ASSERT_EQ(WriteSwitch(registers.switchRegister, 1), kModbusOk);

        expectedEvents += 3;
        const auto events = WaitForEvents(expectedEvents);
        ASSERT_EQ(events.size(), expectedEvents);
        EXPECT_EQ(events[expectedEvents - 3].kind, Kind::Identified);
        EXPECT_EQ(events[expectedEvents - 2].kind, Kind::LogoComplete);
        EXPECT_EQ(events[expectedEvents - 2].logo, logo);
        EXPECT_EQ(events[expectedEvents - 1].kind, Kind::SwitchWritten);
        EXPECT_EQ(events[expectedEvents - 1].value, 1);
    }
}

TEST_F(ModbusBoardOnLine, PresenceProbeIsAnswered) {
    std::uint8_t data[2] = {0xFF, 0xFF};
    std::uint8_t length = 0;
    EXPECT_EQ(ReadRegisters(port, 1, kReadHoldingRegisters, 0x0000, 2, data, length), kModbusOk);
    EXPECT_EQ(length, 2);
}

TEST_F(ModbusBoardOnLine, OtherTypesRegistersAndLogoFaultGiveException2) {
    ASSERT_EQ(Identify(), 970);
    // Both registers belong to the other board type, so a board of type 970 answers as if they did
    // not exist.
    EXPECT_EQ(WriteSwitch(0x105B, 1), kModbusIllegalDataAddress);
    EXPECT_EQ(WriteBlock(0x401B, 0, SampleLogo()), kModbusIllegalDataAddress);

    Command("exception logo 2");
    EXPECT_EQ(WriteBlock(0x0416, 0, SampleLogo()), kModbusIllegalDataAddress);
    // The chunk the logo procedures inspect: an exception reply of code 2.
    const test::Bytes chunk = test::LastChunk(port);
    // Slave address, function, exception code and two CRC bytes. The function comes back with its
    // top bit set: 0x10 | 0x80 = 0x90.
    ASSERT_EQ(chunk.size(), 5u);
    EXPECT_EQ(chunk[1], 0x90);
    EXPECT_EQ(chunk[2], 2);

    Command("exception switch 6");
    // An exception comes back as its own code, so the 6 set above is the result itself.
    EXPECT_EQ(WriteSwitch(0x0141, 0), 6);
    Command("normal");
    EXPECT_EQ(WriteBlock(0x0416, 0, SampleLogo()), kModbusOk);
    EXPECT_EQ(WriteSwitch(0x0141, 0), kModbusOk);
}

TEST_F(ModbusBoardOnLine, SilentIdentificationAndStalledWriteTimeOut) {
    // Shortens the wait, since this test runs into the timeout on purpose, more than once.
    port.responseTimeout = 300;
    Command("silent identify");
    int code = 0;
    EXPECT_EQ(Identify(1, &code), -1);
    EXPECT_EQ(code, kModbusNoReply);

    Command("normal");
    Command("stop-after-blocks 2");
    ASSERT_EQ(Identify(), 970);
    EXPECT_EQ(WriteBlock(0x0416, 0, SampleLogo()), kModbusOk);
    EXPECT_EQ(WriteBlock(0x0416, 1, SampleLogo()), kModbusOk);
    // The third block is the first one past the limit of 2: it gets no reply at all, not an
    // exception.
    EXPECT_EQ(WriteBlock(0x0416, 2, SampleLogo()), kModbusNoReply);
    EXPECT_EQ(Identify(), 970) << "the stalled board still answers the identification";
}

TEST_F(ModbusBoardOnLine, AnswersOnlyItsOwnAddress) {
    port.responseTimeout = 300;
    // From here on requests to slave 1 must pass unanswered, although the board hears them on the
    // same line.
    Command("address 5");
    int code = 0;
    EXPECT_EQ(Identify(1, &code), -1);
    EXPECT_EQ(code, kModbusNoReply);
    // The request right after one for another slave is answered too.
    EXPECT_EQ(Identify(5), 970);
    EXPECT_EQ(Identify(5), 970);
}

TEST_F(ModbusBoardOnLine, NoiseBeforeTheReplyIsSkippedAndAPauseInItFails) {
    line.NoiseBeforeNextReply({0x00, 0xFF, 0x01});
    EXPECT_EQ(Identify(), 970);

    port.responseTimeout = 300;
    // The reply has 13 bytes: address, function, count, 8 of data and 2 of CRC. A break at 6
    // therefore falls within the data, and the port must not join the two parts into a good frame.
    line.PauseInNextReply(6, 200);
    int code = 0;
    EXPECT_EQ(Identify(1, &code), -1);
    EXPECT_TRUE(code == kModbusNoFrame || code == kModbusNoReply) << code;
}

TEST_F(ModbusBoardOnLine, AdapterLostMidSequenceThenTheWriteRunsAgain) {
    ASSERT_EQ(Identify(), 970);
    line.LoseAdapter();
    // The first write after the loss may either notice the missing device or just wait in vain, so
    // both results pass. By the second write the port must know.
    const int code = WriteBlock(0x0416, 0, SampleLogo());
    EXPECT_TRUE(code == kModbusDeviceGone || code == kModbusNoReply) << code;
    EXPECT_EQ(WriteBlock(0x0416, 1, SampleLogo()), kModbusDeviceGone);

    ASSERT_TRUE(line.RestoreAdapter().ok());
    // The open port still belongs to the lost device, so it is closed and connected anew before
    // the board can be reached again.
    port.Close();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Identify(), 970);
    EXPECT_EQ(WriteBlock(0x0416, 0, SampleLogo()), kModbusOk);
}

TEST_F(ModbusBoardOnLine, StopsPromptlyAndRefusesUnknownCommands) {
    std::string reply;
    EXPECT_FALSE(board->Command("frobnicate", reply));
    EXPECT_FALSE(board->Command("type many", reply));
    EXPECT_FALSE(board->Command("address 0", reply));
    const std::int64_t start = platform::MonotonicNs();
    // TearDown calls Stop once more, so stopping a board that is already stopped has to work.
    board->Stop();
    EXPECT_LT(platform::MonotonicNs() - start, 2'000'000'000);
}
