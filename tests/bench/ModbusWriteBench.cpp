// The whole MODBUS write of one board (identification, twelve logo blocks,
// display switch, with the pauses of the logo procedures) against the
// simulated board at 9600 baud, beside the ideal time that the fixed
// constants allow, under each reply-end rule; then the CPU time of an idle
// port.
//
// usage: modbus_write_bench [writes]   (default 5)
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "modbus/CAsyncSerialPort.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "modbus/ModbusTransaction.h"
#include "platform/Clock.h"
#include "platform/PseudoTerminal.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"

using namespace velmora;
using modbus::CAsyncSerialPort;

namespace {

constexpr int kBaud = 9600;
constexpr int kCharacterUs = 1042;  // 10 bits at 9600 baud
constexpr int kInterByteMs = 60;
constexpr int kPauseAfterBlocksMs = 50;
constexpr int kPauseAfterSwitchMs = 30;

struct Exchange {
    std::size_t requestBytes;
    std::size_t replyBytes;
};

// The requests of one write: identification, twelve blocks, display switch.
std::vector<Exchange> WriteExchanges() {
    std::vector<Exchange> exchanges{{8, 13}};
    for (int k = 0; k < 12; ++k)
        exchanges.push_back({75, 8});
    exchanges.push_back({11, 8});
    return exchanges;
}

// The ideal under "gap": each request's transmission hold, then the reply at
// the line's pace, then the inter-byte time-out that ends the chunk.
// Under "length": the request and the reply at the line's pace (the hold's
// 0.6 character beyond the request lies within the reply's first character),
// then the 3.5 characters of silence before the next request. The board's own
// answer time is not in either: the ratio carries it.
double IdealMs(const platform::LineSettings& line, modbus::ReplyEndRule rule) {
    double ms = kPauseAfterBlocksMs + kPauseAfterSwitchMs;
    for (const Exchange& e : WriteExchanges()) {
        ms += e.replyBytes * kCharacterUs / 1000.0;
        if (rule == modbus::ReplyEndRule::Gap) {
            ms += CAsyncSerialPort::TransmissionTimeNs(line, e.requestBytes) / 1e6;
            ms += kInterByteMs;
        } else {
            ms += e.requestBytes * kCharacterUs / 1000.0;
            ms += CAsyncSerialPort::InterFrameSilenceNs(line) / 1e6;
        }
    }
    return ms;
}

// One write as the logo procedures make it; false when a request failed.
bool WriteBoard(CAsyncSerialPort& port, const std::array<std::uint8_t, 768>& logo) {
    std::uint8_t ident[8];
    std::uint8_t length = 0;
    if (modbus::ReadRegisters(port, 1, modbus::kReadInputRegisters, 0x8000, 8, ident, length) != 0)
        return false;
    const bool type970 = (ident[2] << 8 | ident[3]) == 970;
    const std::uint16_t logoRegister = type970 ? 0x0416 : 0x401B;
    const std::uint16_t switchRegister = type970 ? 0x0141 : 0x105B;
    for (int k = 0; k < 12; ++k) {
        std::uint8_t payload[66];
        payload[0] = static_cast<std::uint8_t>(k * 64 >> 8);
        payload[1] = static_cast<std::uint8_t>(k * 64);
        std::copy(logo.begin() + k * 64, logo.begin() + k * 64 + 64, payload + 2);
        if (modbus::WriteRegisters(port, 1, logoRegister, payload, sizeof payload) != 0)
            return false;
    }
    platform::SleepMs(kPauseAfterBlocksMs);
    const std::uint8_t on[2] = {0x00, 0x01};
    const bool written = modbus::WriteRegisters(port, 1, switchRegister, on, 2) == 0;
    platform::SleepMs(kPauseAfterSwitchMs);
    return written;
}

// The median time of one write, or a negative value when a write failed.
double MeasureWrites(int writes, modbus::ReplyEndRule rule) {
    test::TempDir dir;
    test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    sim::SimLine line;
    std::unique_ptr<sim::Board> board = sim::MakeModbusBoard();
    if (platform::SysError e = line.Start(dir / "com1", kCharacterUs)) {
        std::fprintf(stderr, "cannot start the simulated line: %s\n", e.Text().c_str());
        return -1;
    }
    board->Start(line);

    CAsyncSerialPort port;
    port.responseTimeout = 1500;
    port.replyEnd = rule;
    if (!port.Connect(1, kBaud)) {
        std::fprintf(stderr, "cannot open the port\n");
        return -1;
    }
    port.lineSettings = port.LineSettingsInForce();

    std::array<std::uint8_t, 768> logo;
    for (std::size_t i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<std::uint8_t>(i * 37);

    const double ideal = IdealMs(port.lineSettings, rule);
    std::vector<double> times;
    for (int i = 0; i < writes; ++i) {
        const std::int64_t start = platform::MonotonicNs();
        const bool ok = WriteBoard(port, logo);
        const double ms = (platform::MonotonicNs() - start) / 1e6;
        if (!ok) {
            std::fprintf(stderr, "write %d failed\n", i + 1);
            return -1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("MODBUS write of one board at %d baud (14 requests), reply end %s, %d writes\n",
                kBaud, modbus::NameOf(rule), writes);
    std::printf("  measured min / median / max:     %8.1f / %.1f / %.1f ms\n", times.front(),
                median, times.back());
    // The simulated line paces both directions as a real line does.
    std::printf("  ideal:                           %8.1f ms  ratio %.3f  (goal below 1.05)\n",
                ideal, median / ideal);
    port.Close();
    board->Stop();
    line.Stop();
    return median;
}

int MeasureIdle(int seconds) {
    test::TempDir dir;
    test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    platform::PseudoTerminal pty;
    if (pty.Create() || pty.LinkSlaveAt(dir / "com1")) return 1;
    CAsyncSerialPort port;
    if (!port.Connect(1, kBaud)) return 1;
    // Only this thread (asleep) and the port's reader run meanwhile.
    const std::clock_t cpuStart = std::clock();
    const auto wakeupsStart = port.ReaderWakeups();
    platform::SleepMs(seconds * 1000);
    const double cpuMs = (std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    std::printf("Idle open port for %d s\n", seconds);
    std::printf("  process CPU time:                %8.3f ms  (goal: none measurable)\n", cpuMs);
    std::printf("  reader wake-ups:                 %8llu\n",
                static_cast<unsigned long long>(port.ReaderWakeups() - wakeupsStart));
    port.Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int writes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double gap = MeasureWrites(writes, modbus::ReplyEndRule::Gap);
    const double length = MeasureWrites(writes, modbus::ReplyEndRule::Length);
    if (gap < 0 || length < 0) return 1;
    std::printf("  length against gap:              %8.3f of the time\n", length / gap);
    return MeasureIdle(10);
}
