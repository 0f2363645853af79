// One whole HART write of a board against the simulated board on the
// simulated line (replies paced at 1200 baud 8O1): command 0, twelve logo
// blocks, the display switch, with the pauses of the write procedure (50 ms
// after the blocks, 30 ms after the switch). Its time is set beside the ideal
// that the fixed constants allow: for every command the request on the line,
// the board's paced reply, and the 50 ms pause of SendCommand; then the two
// pauses. Goal: measured / ideal below 1.03.
//
// usage: hart_write_bench [RUNS]   (default 3)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hart/HartFrame.h"
#include "hart/tagHartComm.h"
#include "platform/Clock.h"
#include "sim/HartBoard.h"
#include "sim/SimLine.h"

using namespace velmora;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kCharacterUs = 9167;  // 1200 baud, 11 bits
constexpr double kCharacterMs = 11.0 * 1000.0 / 1200.0;
constexpr double kCommandPauseMs = 50;
constexpr double kAfterBlocksMs = 50;
constexpr double kAfterSwitchMs = 30;

Bytes BlockData(int block) {
    const int offset = block * 64;
    Bytes data{0x04, 0x17, static_cast<std::uint8_t>(offset >> 8),
               static_cast<std::uint8_t>(offset & 0xFF)};
    for (int i = 0; i < 64; ++i)
        data.push_back(static_cast<std::uint8_t>((offset + i) * 13));
    return data;
}

const Bytes kSwitchOn{0x01, 0x44, 0x00, 0x01};

// The ideal time of one command on the simulated line: the n request bytes
// reach the board one character time apart (the last n characters after the
// write), the board answers at once, and the line hands the m reply bytes to
// the tool one character time apart from then on (the last m - 1 characters
// after the first); then the pause.
double IdealCommandMs(std::size_t requestBytes, std::size_t replyBytes) {
    return static_cast<double>(requestBytes + replyBytes - 1) * kCharacterMs + kCommandPauseMs;
}

// Request and reply sizes, taken from the codec and a board of the same kind.
double IdealWriteMs() {
    sim::HartBoard board;
    const auto address = board.UniqueAddress();
    auto replySize = [&](const Bytes& request) {
        const auto replies = board.Receive(request.data(), request.size());
        return replies.empty() ? std::size_t{0} : replies[0].size();
    };
    const Bytes identity = hart::BuildRequestFrame(5, false, 0, address, 0, {});
    double ms = IdealCommandMs(identity.size(), replySize(identity));
    for (int block = 0; block < 12; ++block) {
        const Bytes request = hart::BuildRequestFrame(5, true, 0, address, 199, BlockData(block));
        ms += IdealCommandMs(request.size(), replySize(request));
    }
    ms += kAfterBlocksMs;
    const Bytes request = hart::BuildRequestFrame(5, true, 0, address, 199, kSwitchOn);
    ms += IdealCommandMs(request.size(), replySize(request)) + kAfterSwitchMs;
    return ms;
}

// The write as the procedure runs it; false when a command failed.
bool WriteBoard(hart::tagHartComm& comm) {
    if (!comm.SendCommand(0)) return false;
    comm.StoreReply(0);
    for (int block = 0; block < 12; ++block) {
        comm.SetRequestData(BlockData(block));
        if (!comm.SendCommand(199)) return false;
        comm.StoreReply(199);
    }
    platform::SleepMs(static_cast<int>(kAfterBlocksMs));
    comm.SetRequestData(kSwitchOn);
    const bool ok = comm.SendCommand(199) == 1;
    if (ok) comm.StoreReply(199);
    platform::SleepMs(static_cast<int>(kAfterSwitchMs));
    return ok;
}

// Requests that reached the board, counted by their delimiters after a preamble.
int RequestsHeard(const sim::SimLine& line) {
    const Bytes heard = line.ReceivedBytes();
    int n = 0;
    for (std::size_t i = 1; i < heard.size(); ++i)
        n += heard[i - 1] == 0xFF && (heard[i] == 0x02 || heard[i] == 0x82);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char dirTemplate[] = "/tmp/velmora-hart-bench-XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (dir == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    ::setenv("VELMORA_PORTS", dir, 1);
    const std::string link = std::string(dir) + "/com1";

    sim::SimLine line;
    if (platform::SysError e = line.Start(link, kCharacterUs)) {
        std::fprintf(stderr, "cannot start the simulated line: %s\n", e.Text().c_str());
        return 1;
    }
    sim::HartBoard board;
    board.Start(line);
    hart::tagHartComm comm;
    if (!comm.Open("COM1")) {
        std::fprintf(stderr, "cannot open COM1: %s\n", comm.OpenError().Text().c_str());
        return 1;
    }

    const double ideal = IdealWriteMs();
    std::vector<double> ratios;
    std::printf("%-5s %12s %12s %8s %9s\n", "run", "measured ms", "ideal ms", "ratio", "requests");
    for (int run = 1; run <= runs; ++run) {
        const int heardBefore = RequestsHeard(line);
        const std::int64_t start = platform::MonotonicNs();
        const bool ok = WriteBoard(comm);
        const double ms = static_cast<double>(platform::MonotonicNs() - start) / 1e6;
        ratios.push_back(ms / ideal);
        // 14 requests when no attempt had to be repeated.
        std::printf("%-5d %12.1f %12.1f %8.4f %9d%s\n", run, ms, ideal, ms / ideal,
                    RequestsHeard(line) - heardBefore, ok ? "" : "  (a command failed)");
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("median ratio %.4f, goal < 1.03: %s\n", median, median < 1.03 ? "met" : "NOT met");

    comm.Close();
    board.Stop();
    line.Stop();
    ::rmdir(dir);
    return 0;
}
