// velmora-board-sim run as the tool's bench would run it: a child process
// driven by its standard input, with the tool's port opened at its link.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "platform/ChildProcess.h"
#include "platform/SerialDevice.h"
#include "sim/LogoAssembler.h"
#include "sim/SimLine.h"

using namespace velmora;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Generous: a sanitized simulator on a busy machine starts and answers slowly.
constexpr int kLineTimeoutMs = 20'000;

// symlink_status looks at the link itself without following it, so a link left behind counts as
// existing even if its target is gone.
bool LinkExists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The CRC of MODBUS RTU, taken bit by bit with the lowest bit first, from a start value of 0xFFFF.
std::uint16_t ModbusCrc(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Appends the low byte first, the order MODBUS RTU uses on the line. For example a CRC of 0x1234
// is sent as 34 12.
Bytes WithCrc(Bytes frame) {
    const std::uint16_t crc = ModbusCrc(frame.data(), frame.size());
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    return frame;
}

class BoardSimTest : public ::testing::Test {
  protected:
    void Launch(std::vector<std::string> args) {
        ASSERT_TRUE(sim.Start(VELMORA_BOARD_SIM, args).ok());
    }
    // Starts the simulator on the link and waits for its "ready" line.
    void LaunchReady(std::vector<std::string> extra = {}) {
        // Callers may open the port once this returns, since the link is there by the time of the
        // "ready" line. Extra options follow the fixed ones.
        std::vector<std::string> args = {"--protocol", "modbus", "--link", link};
        args.insert(args.end(), extra.begin(), extra.end());
        Launch(args);
        ASSERT_EQ(NextLine(), "ready " + link);
        ASSERT_TRUE(LinkExists(link));
    }
    // On a timeout the placeholder text makes the caller's comparison fail visibly, where an empty
    // string could be taken for an empty line.
    std::string NextLine() {
        std::string line;
        if (!sim.ReadLine(line, kLineTimeoutMs)) return "<no line>";
        return line;
    }
    // Takes the next line as the answer. A report still unread, such as "identified", would be
    // mistaken for it, so tests must read reports before they ask.
    std::string Ask(const std::string& command) {
        EXPECT_TRUE(sim.WriteInput(command + "\n").ok());
        return NextLine();
    }
    // Starts at -1 so that a wait that timed out cannot pass for exit code 0.
    int ExitCode() {
        int code = -1;
        EXPECT_TRUE(sim.Wait(kLineTimeoutMs, code));
        return code;
    }
    void OpenPort() {
        ASSERT_TRUE(port.Open(link).ok());
        ASSERT_TRUE(
            port.Configure({9600, 8, platform::Parity::None, platform::StopBits::One}).ok());
    }
    // Collects a reply that may arrive in pieces. The timeout holds for each wait, not for the
    // whole reply, so a pause within the reply does no harm if it is shorter. The result is short
    // if the line falls silent and may be longer than replySize, as whole reads are appended;
    // callers check the size.
    Bytes Transact(const Bytes& request, std::size_t replySize, int timeoutMs = kLineTimeoutMs) {
        EXPECT_TRUE(port.WriteAll(request.data(), request.size(), 1000).ok());
        Bytes reply;
        while (reply.size() < replySize &&
               port.Wait(false, {}, timeoutMs) == platform::DeviceWait::Ready) {
            std::uint8_t buffer[256];
            std::size_t got = 0;
            if (port.Read(buffer, sizeof buffer, got)) break;
            reply.insert(reply.end(), buffer, buffer + got);
        }
        return reply;
    }

    // Members are destroyed in reverse order, so the folder outlives the port and the simulator
    // that use the link in it. link is built from dir and must come after it.
    test::TempDir dir;
    std::string link = dir / "com1";
    platform::ChildProcess sim;
    platform::SerialDevice port;
};

}  // namespace

TEST_F(BoardSimTest, PrintsHelp) {
    Launch({"--help"});
    std::string first = NextLine();
    // rfind with position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(first.rfind("usage: velmora-board-sim", 0), 0u) << first;
    EXPECT_EQ(ExitCode(), 0);
}

TEST_F(BoardSimTest, RejectsBadOptionsWithStatus64AndSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, "--protocol is required"},
        {{"--protocol", "modbus"}, "--link is required"},
        {{"--protocol", "profibus", "--link", link}, "unknown protocol 'profibus'"},
        {{"--protocol"}, "--protocol needs a value"},
        {{"--protocol", "hart", "--link"}, "--link needs a path"},
        {{"--protocol", "modbus", "--link", link, "--baud", "fast"}, "bad baud rate 'fast'"},
        {{"--protocol", "modbus", "--link", link, "--baud", "0"}, "bad baud rate '0'"},
        {{"--protocol", "modbus", "--link", link, "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--protocol", "modbus", "--link", link, "--board", "no-such-command"},
         "--board \"no-such-command\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        platform::ChildProcess child;
        ASSERT_TRUE(child.Start(VELMORA_BOARD_SIM, c.args).ok());
        const std::string errors = child.ReadErrors(kLineTimeoutMs);
        int code = -1;
        ASSERT_TRUE(child.Wait(kLineTimeoutMs, code));
        // 64 is the usage error code of sysexits.h. It sets a wrong command line apart from the 1
        // returned when the line cannot be set up.
        EXPECT_EQ(code, 64);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // Wrong options must be found before the link is made, including those that come after a
        // valid --link.
        EXPECT_FALSE(LinkExists(link));
    }
}

TEST_F(BoardSimTest, FailsWhenTheLinkCannotBeMade) {
    Launch({"--protocol", "modbus", "--link", dir / "missing/com1"});
    EXPECT_NE(sim.ReadErrors(kLineTimeoutMs).find("cannot set up the line"), std::string::npos);
    EXPECT_EQ(ExitCode(), 1);
}

TEST_F(BoardSimTest, AnswersEveryControlCommandAndPlaysItOnTheLine) {
    LaunchReady({"--no-pacing"});
    EXPECT_EQ(Ask("status"), "ok board present, adapter present, link " + link);
    EXPECT_EQ(Ask("remove"), "ok board removed");
    EXPECT_EQ(Ask("status"), "ok board removed, adapter present, link " + link);
    OpenPort();
    // Reads four input registers from 0x8000. The reply takes 13 bytes: address, function, byte
    // count, eight data bytes and two of CRC.
    const Bytes ident = WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x04});
    // Silence is the expected result, so the wait is cut to 300 ms; the usual timeout would cost
    // 20 seconds here.
    EXPECT_TRUE(Transact(ident, 1, 300).empty()) << "a removed board answers nothing";
    EXPECT_EQ(Ask("insert"), "ok board inserted");

    EXPECT_EQ(Ask("lose-adapter"), "ok adapter lost");
    EXPECT_FALSE(LinkExists(link));
    EXPECT_EQ(Ask("status"), "ok board present, adapter lost, link " + link);
    EXPECT_EQ(Ask("restore-adapter"), "ok adapter restored at " + link);
    EXPECT_TRUE(LinkExists(link));
    // The link was removed and made anew, so the port opened before the loss is given up and
    // opened again.
    port.Close();
    OpenPort();

    // The bytes are hex with or without "0x", so "5" is 0x05. Noise and pause are both held for
    // the next reply, and the refused commands after them must not disturb them: the three bytes
    // still arrive below.
    EXPECT_EQ(Ask("noise 0xAA 5 ff"), "ok 3 noise bytes before the next reply");
    EXPECT_EQ(Ask("pause 3 50"), "ok pause of 50 ms after 3 bytes of the next reply");
    EXPECT_EQ(Ask("noise"), "error noise needs at least one hex byte");
    EXPECT_EQ(Ask("noise 1ff"), "error noise: '1ff' is not a hex byte");
    EXPECT_EQ(Ask("pause 3"), "error pause needs AFTER_BYTES MS (bytes 0 or more, ms 1 or more)");
    EXPECT_EQ(Ask("frobnicate the board").rfind("error", 0), 0u);

    // Three bytes of noise and then the 13 of the reply. The pause of 50 ms is far below the
    // timeout of a single wait, so the reply is still collected.
    const Bytes reply = Transact(ident, 3 + 13);
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{0xAA, 0x05, 0xFF}));
    // Read here so that the answer to "quit" is the next line.
    EXPECT_EQ(NextLine(), "identified");

    EXPECT_EQ(Ask("quit"), "ok quit");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_FALSE(LinkExists(link));
}

TEST_F(BoardSimTest, EndsCleanlyOnEndOfInputAndOnSignals) {
    for (const char* how : {"eof", "SIGINT", "SIGTERM"}) {
        SCOPED_TRACE(how);
        // Starts the simulator again on the same link in each pass, so the pass before must have
        // ended it and removed the link.
        LaunchReady();
        if (std::string(how) == "eof")
            sim.CloseInput();
        else
            sim.Signal(std::string(how) == "SIGINT" ? platform::ChildSignal::Interrupt
                                                    : platform::ChildSignal::Terminate);
        // A signal has to lead to an orderly exit with 0 and a removed link, just as the end of
        // input does.
        EXPECT_EQ(ExitCode(), 0);
        EXPECT_FALSE(LinkExists(link));
    }
}

// A whole MODBUS write as the tool makes it: identification, twelve blocks,
// the display switch. The simulator reports each step and writes the logo.
TEST_F(BoardSimTest, ReportsAModbusWriteAndWritesTheLogo) {
    const std::string pbm = dir / "logo.pbm";
    LaunchReady({"--board", "type 970", "--logo-out", pbm, "--show"});
    OpenPort();

    const Bytes ident = Transact(WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x04}), 13);
    ASSERT_EQ(ident.size(), 13u);
    // The CRC covers the first 11 bytes and follows with its low byte first. Shifts bind tighter
    // than "|", so no parentheses are needed.
    EXPECT_EQ(ModbusCrc(ident.data(), 11), ident[11] | ident[12] << 8);
    // Data starts at byte 3, so bytes 5 and 6 are the second register, high byte first: 970 is
    // 0x03CA, sent as 03 CA. The number matches the "type 970" given at the start.
    EXPECT_EQ(ident[5] << 8 | ident[6], 970);
    EXPECT_EQ(NextLine(), "identified");

    // The values run 11, 48, 85 and so on, cut to one byte. Neighbouring blocks differ, so
    // swapping two of them would change the logo.
    std::array<std::uint8_t, 768> frame;
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (int k = 0; k < 12; ++k) {
        // Writes 33 registers at 0x0416, which makes 66 bytes: two for the offset of the block and
        // 64 of the logo. For k = 5 the offset is 320, or 0x0140, sent as 01 40.
        Bytes request = {0x01,
                         0x10,
                         0x04,
                         0x16,
                         0x00,
                         33,
                         66,
                         static_cast<std::uint8_t>(k * 64 >> 8),
                         static_cast<std::uint8_t>(k * 64 & 0xFF)};
        request.insert(request.end(), frame.begin() + k * 64, frame.begin() + k * 64 + 64);
        // The reply repeats the first six bytes of the request, with a CRC of its own, which makes
        // 8.
        EXPECT_EQ(Transact(WithCrc(request), 8), WithCrc({0x01, 0x10, 0x04, 0x16, 0x00, 33})) << k;
    }
    // This is the first line since "identified", so the single blocks are not reported.
    EXPECT_EQ(NextLine(), "logo complete");
    // Fed straight from the frame, without the serial line, so a block lost, changed or misplaced
    // on the way shows up as a difference.
    sim::LogoAssembler expected;
    for (int offset = 0; offset < 768; offset += 64)
        expected.PutBlock(offset, frame.data() + offset);
    std::string art;
    // --show prints the picture right after "logo complete". Its 24 rows must be read before the
    // next report can be.
    for (int row = 0; row < 24; ++row)
        art += NextLine() + "\n";
    EXPECT_EQ(art, expected.TextArt());
    EXPECT_EQ(NextLine(), "logo written to " + pbm);

    const std::string expectedPbm = dir / "expected.pbm";
    ASSERT_TRUE(expected.WritePbm(expectedPbm));
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(pbm), read(expectedPbm));

    // Writes the value 1 to the single register 0x0141; the report below repeats that value.
    EXPECT_EQ(Transact(WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01, 0x02, 0x00, 0x01}), 8),
              WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01}));
    EXPECT_EQ(NextLine(), "switch 1");
    EXPECT_EQ(Ask("quit"), "ok quit");
    EXPECT_EQ(ExitCode(), 0);
}
