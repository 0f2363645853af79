// velmora-cli against a hostile board: a pseudo-terminal whose far end answers
// every request with misbehaviour drawn from a fixed seed (random bytes,
// replies with a valid CRC or check byte but a wrong address, function,
// command or count, oversized counts, a flood of bytes for seconds, a drip
// under the inter-byte gap, echoes, truncated replies, silence, now and then a
// proper answer). Every run must end by itself within the time-outs with one
// of the exit statuses velmora-cli documents, never by a signal.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "ModbusFrames.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/PseudoTerminal.h"
#include "platform/Thread.h"

namespace velmora::test {
namespace {

// The statuses of velmora-cli's usage text; nothing else may come out.
const std::set<int> kDocumentedStatuses = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 64, 65};
// A single write meets at most 15 requests of one or two response time-outs
// each, plus the flood and drips below: a run that takes longer has hung.
constexpr int kRunLimitMs = 60'000;
// An automatic run may go on finding boards; it is stopped after this long.
constexpr int kAutomaticRunMs = 8'000;

enum class Misdeed {
    Proper,
    RandomBytes,
    WrongAddress,
    WrongFunction,
    WrongCount,
    OversizedCount,
    Flood,
    Drip,
    Echo,
    Truncated,
    Silence,
    kCount
};

class HostileBoard {
  public:
    HostileBoard(bool hart, unsigned seed) : hart_(hart), random_(seed) {}
    ~HostileBoard() { Stop(); }

    ::testing::AssertionResult Start(const std::string& linkPath) {
        if (platform::SysError e = pty_.Create()) return ::testing::AssertionFailure() << e.Text();
        if (platform::SysError e = pty_.LinkSlaveAt(linkPath))
            return ::testing::AssertionFailure() << e.Text();
        thread_.Start([this] { Run(); });
        return ::testing::AssertionSuccess();
    }
    void Stop() {
        stop_.Set();
        thread_.Join();
    }
    int Requests() const { return requests_.load(); }

  private:
    void Run() {
        Bytes request;
        for (;;) {
            // A request is complete when the line has been quiet for 20 ms.
            const int waitMs = request.empty() ? platform::kWaitForever : 20;
            const platform::DeviceWait outcome = pty_.WaitReadable({&stop_}, waitMs);
            if (outcome == platform::DeviceWait::Event || stop_.IsSet()) return;
            if (outcome == platform::DeviceWait::TimedOut) {
                ++requests_;
                Answer(request);
                request.clear();
                continue;
            }
            if (outcome != platform::DeviceWait::Ready) {
                // The tool has closed its side for the moment.
                if (stop_.Wait(5)) return;
                continue;
            }
            std::uint8_t buffer[512];
            std::size_t got = 0;
            if (pty_.Read(buffer, sizeof buffer, got) || got == 0) {
                if (stop_.Wait(5)) return;
                continue;
            }
            request.insert(request.end(), buffer, buffer + got);
        }
    }

    std::uint8_t Byte() { return static_cast<std::uint8_t>(random_()); }
    Bytes RandomBytes(std::size_t n) {
        Bytes b(n);
        for (std::uint8_t& x : b)
            x = Byte();
        return b;
    }
    void Send(const Bytes& bytes) { pty_.WriteAll(bytes.data(), bytes.size(), 2000); }

    void Answer(const Bytes& request) {
        const auto misdeed = static_cast<Misdeed>(random_() % static_cast<int>(Misdeed::kCount));
        const Bytes proper = hart_ ? HartReply(request, 0) : ModbusReply(request);
        switch (misdeed) {
            case Misdeed::Proper:
                Send(proper);
                return;
            case Misdeed::RandomBytes:
                Send(RandomBytes(1 + random_() % 300));
                return;
            case Misdeed::WrongAddress:
                Send(hart_ ? HartReply(request, 1) : ModbusReply(request, 1));
                return;
            case Misdeed::WrongFunction:
                Send(hart_ ? HartReply(request, 2) : ModbusReply(request, 2));
                return;
            case Misdeed::WrongCount:
                Send(hart_ ? HartReply(request, 3) : ModbusReply(request, 3));
                return;
            case Misdeed::OversizedCount:
                Send(hart_ ? HartReply(request, 4) : ModbusReply(request, 4));
                return;
            case Misdeed::Flood: {
                // Two seconds of bytes back to back, preambles among them.
                const std::int64_t end = platform::TickMs() + 2000;
                while (platform::TickMs() < end && !stop_.IsSet()) {
                    Bytes burst = RandomBytes(256);
                    if (hart_ && random_() % 2) burst.assign(256, 0xFF);
                    Send(burst);
                    platform::SleepMs(5);
                }
                return;
            }
            case Misdeed::Drip: {
                // A reply, or noise, one byte every 50 ms: under the gap that
                // ends a MODBUS chunk, slower than a HART frame may take.
                const Bytes drip = random_() % 2 ? proper : RandomBytes(30);
                for (std::uint8_t b : drip) {
                    if (stop_.Wait(50)) return;
                    Send({b});
                }
                return;
            }
            case Misdeed::Echo:
                Send(request);
                return;
            case Misdeed::Truncated:
                if (!proper.empty()) Send(Bytes(proper.begin(), proper.end() - 1 - random_() % 3));
                return;
            case Misdeed::Silence:
            case Misdeed::kCount:
                return;
        }
    }

    // The reply a board would give, or with one field spoiled: 1 the address,
    // 2 the function, 3 the byte count, 4 an oversized count; the CRC is
    // always valid.
    Bytes ModbusReply(const Bytes& request, int spoil = 0) {
        if (request.size() < 8) return {};
        const std::uint8_t slave = request[0];
        const std::uint8_t function = request[1];
        Bytes reply;
        if (function == 0x03 || function == 0x04) {
            const std::size_t count = 2u * (request[4] << 8 | request[5]);
            reply = {slave, function, static_cast<std::uint8_t>(count)};
            // A board of type 970: 0x0001, 970, 0, 0 at the identification.
            const Bytes ident = {0x00, 0x01, 0x03, 0xCA, 0x00, 0x00, 0x00, 0x00};
            for (std::size_t i = 0; i < count; ++i)
                reply.push_back(i < ident.size() ? ident[i] : 0);
            if (spoil == 3) reply.resize(reply.size() - 1);
            if (spoil == 4) {
                reply[2] = 0xFF;
                const Bytes extra = RandomBytes(250);
                reply.insert(reply.end(), extra.begin(), extra.end());
            }
        } else {
            reply.assign(request.begin(), request.begin() + 6);
            if (spoil == 3) reply[5] ^= 0x01;
            if (spoil == 4) reply[4] = 0xFF;
        }
        if (spoil == 1) reply[0] ^= 0x05;
        if (spoil == 2) reply[1] = function == 0x10 ? 0x03 : 0x10;
        return WithCrc(reply);
    }

    // A HART reply to the request (preambles, delimiter, address, command,
    // count, status, data, check), or with one field spoiled as above: 1 the
    // address, 2 the command, 3 a count that does not match, 4 a count of 255.
    Bytes HartReply(const Bytes& request, int spoil) {
        std::size_t at = 0;
        while (at < request.size() && request[at] == 0xFF)
            ++at;
        if (at >= request.size()) return {};
        const bool longFrame = request[at] == 0x82;
        const std::size_t addressLength = longFrame ? 5 : 1;
        if (at + 1 + addressLength + 2 > request.size()) return {};
        Bytes address(request.begin() + at + 1, request.begin() + at + 1 + addressLength);
        const std::uint8_t command = request[at + 1 + addressLength];
        const Bytes data(request.begin() + at + 1 + addressLength + 2,
                         request.end() - (request.size() > at + 3 + addressLength ? 1 : 0));
        Bytes body;
        if (command == 0) {
            body = {254, 0x26, 0x0B, 5, 5, 1, 2, 3, 0, 0x12, 0x34, 0x56};
            address = {0x80};
        } else {
            body.assign(data.begin(), data.begin() + std::min<std::size_t>(4, data.size()));
            address[0] |= 0x80;
        }
        if (spoil == 1) address.back() ^= 0x0F;
        Bytes frame(5, 0xFF);
        frame.push_back(longFrame ? 0x86 : 0x06);
        frame.insert(frame.end(), address.begin(), address.end());
        frame.push_back(spoil == 2 ? static_cast<std::uint8_t>(command + 1) : command);
        std::uint8_t count = static_cast<std::uint8_t>(body.size() + 2);
        if (spoil == 3) count = static_cast<std::uint8_t>(count + 3);
        if (spoil == 4) count = 255;
        frame.push_back(count);
        frame.push_back(0);  // response code
        frame.push_back(0);  // device status
        frame.insert(frame.end(), body.begin(), body.end());
        std::uint8_t check = 0;
        for (std::size_t i = 5; i < frame.size(); ++i)
            check ^= frame[i];
        frame.push_back(check);
        return frame;
    }

    const bool hart_;
    std::mt19937 random_;
    platform::PseudoTerminal pty_;
    platform::ManualResetEvent stop_;
    platform::Thread thread_;
    std::atomic<int> requests_{0};
};

class HostileBoardTest : public CliFixture {
  protected:
    // One velmora-cli run against a hostile board with this seed: it ends by
    // itself, in time, with a documented status.
    void RunAgainst(const std::string& protocol, unsigned seed, bool automatic,
                    const std::string& replyEnd = "gap") {
        HostileBoard board(protocol == "hart", seed);
        ASSERT_TRUE(board.Start(dir / "com1"));
        std::vector<std::string> args = WriteArgs(protocol, "on");
        if (automatic) args.push_back("--auto");
        args.push_back("--reply-end=" + replyEnd);
        const std::int64_t start = platform::TickMs();
        StartCli(args);
        int status = cli.Exit(automatic ? kAutomaticRunMs : kRunLimitMs);
        if (status == -1 && automatic) {
            // A run that keeps finding boards is stopped as a script stops it;
            // it must still end by itself after the board in hand.
            cli.Signal(platform::ChildSignal::Terminate);
            status = cli.Exit(kRunLimitMs);
        }
        const std::int64_t tookMs = platform::TickMs() - start;
        board.Stop();
        SCOPED_TRACE(protocol + " seed " + std::to_string(seed) + ", reply end " + replyEnd + ", " +
                     std::to_string(board.Requests()) + " requests, " + std::to_string(tookMs) +
                     " ms");
        ASSERT_NE(status, -1) << "velmora-cli did not end\n" << cli.Transcript();
        EXPECT_LT(status, 128) << "ended by signal " << status - 128 << "\n"
                               << cli.Transcript() << cli.Errors(1000);
        EXPECT_TRUE(kDocumentedStatuses.count(status)) << "status " << status << "\n"
                                                       << cli.Transcript();
        EXPECT_GT(board.Requests(), 0);
    }
};

TEST_F(HostileBoardTest, ModbusSingleWritesEndWithADocumentedStatus) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
        RunAgainst("modbus", seed, false);
}

TEST_F(HostileBoardTest, HartSingleWritesEndWithADocumentedStatus) {
    for (unsigned seed : {11u, 12u, 13u})
        RunAgainst("hart", seed, false);
}

TEST_F(HostileBoardTest, AutomaticRunsEndWithADocumentedStatus) {
    RunAgainst("modbus", 21u, true);
    RunAgainst("hart", 22u, true);
}

// A reply taken at its last byte leaves the rest of a flood, a drip or an
// echo to the next request: still no run may hang or end otherwise.
TEST_F(HostileBoardTest, ModbusRunsUnderTheLengthRuleEndWithADocumentedStatus) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u})
        RunAgainst("modbus", seed, false, "length");
    RunAgainst("modbus", 21u, true, "length");
}

}  // namespace
}  // namespace velmora::test
