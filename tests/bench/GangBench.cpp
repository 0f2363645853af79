// A gang of stations writing at the line's pace: velmora-cli --auto with N
// ports (N = 1, 2, 4, 8, 16), each port a velmora-board-sim on a pseudo-terminal,
// for MODBUS at 9600 baud and HART at 1200. Each board is taken away as soon
// as its station reports it written, and the next one is plugged in once the
// station asks for it (its grey banner), as an operator at each fixture would.
//
// Printed per protocol and N: boards per hour of the whole gang (boards
// written; a board that fails is replaced, as at the line, and counted) and
// its ratio to N = 1; the CPU of the whole gang (supervisor and stations, from the
// scheduler's run time of their threads) while writing and while waiting for
// boards, per station in % of one core.
//
// usage: gang_bench [modbus boards a station] [hart boards a station] [runs]
//                   [modbus|hart] (default 6, 2, 3 and both protocols)
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"

using namespace velmora;
using Json = nlohmann::json;

namespace {

constexpr int kStartMs = 10'000;
constexpr int kWaitingSampleMs = 10'000;

bool LogoDot(int x, int y) {
    return x == 0 || y == 0 || x == 127 || y == 47 || x == y * 2;
}

double NowS() {
    return static_cast<double>(platform::MonotonicNs()) / 1e9;
}

// CPU seconds that process pid has used: the run time the scheduler counts
// for each of its threads, in nanoseconds (/proc/PID/task/TID/schedstat).
// Clock ticks (utime and stime in /proc/PID/stat) are 10 ms each, too coarse
// for a station that uses a few milliseconds a second while it waits. A
// station keeps its threads for the whole run, so none of its time is lost
// with a thread that ended.
double CpuSeconds(int pid) {
    double ns = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double runNs = 0;
        if (in >> runNs) ns += runNs;
    }
    return ns / 1e9;
}

int ParentOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    int parent = -1;
    fields >> state >> parent;
    return parent;
}

// The supervisor and its stations.
double GangCpuSeconds(int supervisor) {
    double total = CpuSeconds(supervisor);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        if (ParentOf(pid) == supervisor) total += CpuSeconds(pid);
    }
    return total;
}

struct Board {
    platform::ChildProcess process;
    int wanted = 0;
    int written = 0;
    bool removed = false;  // taken away, waiting for the station's grey banner

    bool Ask(const std::string& command) {
        if (process.WriteInput(command + "\n")) return false;
        std::string line;
        while (process.ReadLine(line, kStartMs))
            if (line.rfind("ok", 0) == 0) return true;
        return false;
    }
};

struct Figures {
    double boardsPerHour = 0;
    double writingCpuPerStation = 0;  // % of one core
    double waitingCpuPerStation = 0;
    int failed = 0;  // boards that failed (and were replaced)
    bool ok = false;
};

Figures RunGang(const std::string& protocol, int stations, int boardsEach,
                const std::filesystem::path& dir, const std::string& logo) {
    Figures figures;
    std::vector<std::unique_ptr<Board>> boards;
    std::map<std::string, Board*> byPort;
    std::vector<std::string> args = {"--auto",
                                     "--keep-going",
                                     "--events",
                                     "--protocol",
                                     protocol,
                                     "--switch",
                                     "on",
                                     "--logo",
                                     logo,
                                     "--record",
                                     (dir / "records.sqlite").string()};
    for (int n = 1; n <= stations; ++n) {
        auto board = std::make_unique<Board>();
        board->wanted = boardsEach;
        const std::string link = (dir / ("com" + std::to_string(n))).string();
        if (board->process.Start(VELMORA_BOARD_SIM, {"--protocol", protocol, "--link", link})) {
            std::fprintf(stderr, "cannot start the simulated board\n");
            return figures;
        }
        std::string ready;
        if (!board->process.ReadLine(ready, kStartMs) || !board->Ask("remove")) {
            std::fprintf(stderr, "the simulated board did not come up\n");
            return figures;
        }
        byPort["COM" + std::to_string(n)] = board.get();
        boards.push_back(std::move(board));
        args.push_back("--port");
        args.push_back("COM" + std::to_string(n));
    }
    platform::ChildProcess gang;
    if (gang.Start(VELMORA_CLI, args, platform::ChildErrors::Inherit)) return figures;
    // Every station waits for its first board.
    int waiting = 0;
    std::string line;
    while (waiting < stations && gang.ReadLine(line, kStartMs)) {
        const Json e = Json::parse(line, nullptr, false);
        if (!e.is_discarded() && e.value("event", "") == "banner" &&
            e.value("text", "") == "请插入新板卡... ...")
            ++waiting;
    }
    const double cpu0 = GangCpuSeconds(gang.Pid());
    const double t0 = NowS();
    for (auto& board : boards)
        board->Ask("insert");
    int left = stations;
    double lastEnd = t0;
    while (left > 0 && gang.ReadLine(line, 120'000)) {
        const Json e = Json::parse(line, nullptr, false);
        if (e.is_discarded()) continue;
        Board* board = byPort[e.value("port", "")];
        if (board == nullptr) continue;
        const std::string event = e.value("event", "");
        if (event == "board") {
            // A failed board is taken off and another put on, as at the
            // line; the station goes on (--keep-going).
            if (!e.value("written", false)) {
                std::fprintf(stderr, "a board failed: %s\n", line.c_str());
                ++figures.failed;
            } else if (++board->written == board->wanted) {
                --left;
            }
            lastEnd = NowS();
            board->Ask("remove");
            board->removed = true;
        } else if (event == "banner" && e.value("kind", "") == "idle" && board->removed) {
            board->removed = false;
            if (board->written < board->wanted) board->Ask("insert");
        }
    }
    const double cpu1 = GangCpuSeconds(gang.Pid());
    if (left > 0) {
        std::fprintf(stderr, "the gang stalled\n");
        return figures;
    }
    const double writingS = lastEnd - t0;
    figures.boardsPerHour = stations * boardsEach * 3600.0 / writingS;
    figures.writingCpuPerStation = (cpu1 - cpu0) / (NowS() - t0) * 100.0 / stations;

    // Every board is away: the stations probe their empty fixtures.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double cpu2 = GangCpuSeconds(gang.Pid());
    const double t2 = NowS();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitingSampleMs));
    figures.waitingCpuPerStation =
        (GangCpuSeconds(gang.Pid()) - cpu2) / (NowS() - t2) * 100.0 / stations;

    gang.Signal(platform::ChildSignal::Terminate);
    while (gang.ReadLine(line, 60'000)) {
    }
    int code = -1;
    gang.Wait(60'000, code);
    for (auto& board : boards)
        board->Ask("quit");
    figures.ok = code == 0;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int modbusBoards = argc > 1 ? std::atoi(argv[1]) : 6;
    const int hartBoards = argc > 2 ? std::atoi(argv[2]) : 2;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const std::string only = argc > 4 ? argv[4] : "";
    std::printf(
        "gang_bench: N stations, each its own velmora-cli and simulated board on a\n"
        "pseudo-terminal at the line's pace; CPU of the supervisor and its stations\n"
        "per station, %% of one core (%u processors here); %d runs\n"
        "goals: N = 16 at least 15.2x the boards per hour of N = 1; writing at most\n"
        "5%% (MODBUS) or 2%% (HART) per station; waiting at most 0.5%% per station\n\n",
        std::thread::hardware_concurrency(), runs);
    std::printf("%-12s %3s %3s %7s %6s %10s %7s %12s %12s\n", "protocol", "run", "N", "boards",
                "failed", "boards/h", "ratio", "cpu writing", "cpu waiting");
    bool allMet = true;
    for (const std::string protocol : {"modbus", "hart"}) {
        if (!only.empty() && only != protocol) continue;
        const double writingGoal = protocol == "modbus" ? 5.0 : 2.0;
        for (int run = 1; run <= runs; ++run) {
            double single = 0;
            for (int stations : {1, 2, 4, 8, 16}) {
                test::TempDir dir;
                test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
                const std::string logo = (dir.Path() / "logo.bmp").string();
                test::WriteBytes(logo, test::BuildBmp(test::MonoRecipe(LogoDot)));
                const int each = protocol == "modbus" ? modbusBoards : hartBoards;
                const Figures f = RunGang(protocol, stations, each, dir.Path(), logo);
                if (stations == 1) single = f.boardsPerHour;
                const double ratio = single > 0 ? f.boardsPerHour / single : 0.0;
                const bool met = f.ok && f.writingCpuPerStation <= writingGoal &&
                                 f.waitingCpuPerStation <= 0.5 && (stations != 16 || ratio >= 15.2);
                allMet = allMet && met;
                std::printf("%-12s %3d %3d %7d %6d %10.0f %6.2fx %11.2f%% %11.2f%%%s%s\n",
                            protocol == "modbus" ? "MODBUS 9600" : "HART 1200", run, stations,
                            stations * each, f.failed, f.boardsPerHour, ratio,
                            f.writingCpuPerStation, f.waitingCpuPerStation,
                            f.ok ? "" : "  (did not end cleanly)", met ? "" : "  MISSED");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nevery goal in every row: %s\n", allMet ? "met" : "MISSED");
    return 0;
}
