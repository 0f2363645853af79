// How exactly and how cheaply a keyed request holds RTS for its line time.
//
// Part 1, the hold itself. For each hold length T (the HART line times of 0,
// 10, 18 and 82 bytes at 1200 baud 8O1) it holds again and again as a timed
// write does (CMyHRTimer, inside a real-time section) and prints the lateness
// after T (median, p99, max, in microseconds) and the processor time of one
// hold. Four conditions: a quiet machine and two CPU-bound processes beside
// it, each with real-time scheduling allowed and without it.
//
// Part 2, a whole automatic HART run: the automatic loop of the write
// procedures on a form in memory, against velmora-board-sim in a process of
// its own (so that only the tool's own processor time is counted); a board is
// written, taken away and plugged in again every cycle. Printed: the tool's
// processor time as a share of one core over the run.
//
// Goals: quiet p99 <= 100 us and max <= 500 us; loaded with real-time
// scheduling max <= 1 ms; the whole run <= 5 % of one core.
//
// usage: hart_hold_bench [SCALE] [BOARDS]   SCALE divides the number of holds
//                                           (default 1), BOARDS the run (default 2)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "ScopedEnv.h"
#include "hart/CMyHRTimer.h"
#include "hart/LineTime.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/PreciseHold.h"
#include "procedures/WriteCommands.h"
#include "write/FormState.h"
#include "write/LogoBitmap.h"
#include "write/MemoryFormSeam.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

using namespace velmora;

namespace {

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures Distribution(std::vector<double> values) {
    Figures f;
    if (values.empty()) return f;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    f.median = values[n / 2];
    f.p99 = values[std::min(n - 1, static_cast<std::size_t>(0.99 * static_cast<double>(n)))];
    f.max = values.back();
    return f;
}

double CpuUs() {
    return 1e6 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Two processes that do nothing but use a processor each.
class CpuHogs {
  public:
    CpuHogs() {
        for (auto& hog : hogs_) {
            hog = std::make_unique<platform::ChildProcess>();
            if (platform::SysError e = hog->Start("/bin/sh", {"-c", "while :; do :; done"}))
                std::fprintf(stderr, "cannot start a CPU-bound process: %s\n", e.Text().c_str());
        }
        platform::SleepMs(200);  // let them take their processors
    }
    ~CpuHogs() {
        for (auto& hog : hogs_) {
            hog->Signal(platform::ChildSignal::Kill);
            int code = 0;
            hog->Wait(2000, code);
        }
    }

  private:
    std::unique_ptr<platform::ChildProcess> hogs_[2];
};

struct HoldRun {
    std::size_t bytes;
    int holds;
};
constexpr HoldRun kHoldRuns[] = {{0, 300}, {10, 60}, {18, 40}, {82, 10}};

// Part 1 under one condition; true when the condition's goals are met.
bool MeasureHolds(const char* condition, bool loaded, bool realTime, int scale) {
    platform::AllowRealTimeHolds(realTime);
    std::unique_ptr<CpuHogs> hogs;
    if (loaded) hogs = std::make_unique<CpuHogs>();
    std::printf("\n%s, real-time scheduling %s\n", condition,
                !realTime                          ? "not asked for"
                : platform::RealTimeHoldsGranted() ? "granted"
                                                   : "asked for");
    std::printf("  %-9s %6s %10s %10s %10s %12s %10s %10s\n", "T (ms)", "holds", "median us",
                "p99 us", "max us", "cpu us/hold", "cpu % T", "margin us");
    bool met = true;
    for (const HoldRun& run : kHoldRuns) {
        const double t = hart::LineTimeMs(run.bytes, 1200, 8, 0, 1);
        const int holds = std::max(1, run.holds / scale);
        std::vector<double> lateUs;
        double cpuTotalUs = 0;
        for (int i = 0; i < holds; ++i) {
            platform::SleepMs(2);  // a pause between holds, as between two requests
            const double cpuStart = CpuUs();
            hart::CMyHRTimer timer;
            std::int64_t endNs = 0;
            {
                const platform::RealTimeSection section;
                timer.Start();
                timer.HoldUntilElapsedMs(t);
                endNs = platform::MonotonicNs();
            }
            cpuTotalUs += CpuUs() - cpuStart;
            lateUs.push_back(static_cast<double>(endNs - timer.StartCount()) / 1e3 - t * 1e3);
        }
        const Figures late = Distribution(lateUs);
        const double cpuPerHold = cpuTotalUs / holds;
        std::printf("  %-9.2f %6d %10.1f %10.1f %10.1f %12.1f %10.2f %10.1f\n", t, holds,
                    late.median, late.p99, late.max, cpuPerHold, cpuPerHold / (t * 10.0),
                    static_cast<double>(platform::HoldSpinMarginNs()) / 1e3);
        if (!loaded) met = met && late.p99 <= 100.0 && late.max <= 500.0;
        if (loaded && realTime) met = met && late.max <= 1000.0;
    }
    if (!loaded)
        std::printf("  goal (p99 <= 100 us, max <= 500 us): %s\n", met ? "met" : "NOT met");
    else if (realTime)
        std::printf("  goal (max <= 1000 us with real-time scheduling): %s\n",
                    met ? "met" : "NOT met");
    platform::AllowRealTimeHolds(true);
    return met;
}

// The fixture's hands for part 2: takes the board away once its success
// shows, plugs it in again once the loop waits for the next one.
class Hands : public MemoryFormSeam {
  public:
    Hands(platform::ChildProcess& board, int boards) : board_(board), boards_(boards) {}

    void ShowBanner(BannerState state, const std::string& text) override {
        MemoryFormSeam::ShowBanner(state, text);
        std::lock_guard lock(mutex_);
        if (finished_) return;
        if (state == BannerState::Failed) {
            failure_ = text;
            Finish();
        } else if (state == BannerState::Succeeded && !removed_) {
            ++written_;
            removed_ = true;
            board_.WriteInput("remove\n");
        } else if (state == BannerState::Idle && text == kTextInsertBoard && removed_) {
            if (written_ == boards_) {
                Finish();
                return;
            }
            removed_ = false;
            board_.WriteInput("insert\n");
        }
    }
    platform::ManualResetEvent& Done() { return done_; }
    int Written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }
    std::string Failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    void Finish() {
        finished_ = true;
        RunFlag.store(0);
        done_.Set();
    }
    platform::ChildProcess& board_;
    const int boards_;
    mutable std::mutex mutex_;
    bool removed_ = false;
    bool finished_ = false;
    int written_ = 0;
    std::string failure_;
    platform::ManualResetEvent done_;
};

// Part 2; false when the run could not be made.
bool MeasureAutomaticRun(int boards) {
    test::TempDir dir;
    test::ScopedEnv env("VELMORA_PORTS", dir.Path().string());
    platform::ChildProcess board;
    if (platform::SysError e =
            board.Start(VELMORA_BOARD_SIM, {"--protocol", "hart", "--link", dir / "com1"})) {
        std::fprintf(stderr, "cannot start the simulated board: %s\n", e.Text().c_str());
        return false;
    }
    std::string line;
    if (!board.ReadLine(line, 5000) || line.rfind("ready", 0) != 0) {
        std::fprintf(stderr, "the simulated board did not come up: %s\n", line.c_str());
        return false;
    }

    Hands hands(board, boards);
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    FormState form(hands, modbusPort, hartPort);
    form.job.protocol = kProtocolHart;
    form.job.address = 0;
    form.job.displaySwitch = 1;
    hands.ComboAdd(kComBox, "COM1", 1);
    hands.ComboSelectByData(kComBox, 1);
    const std::string bmp = dir / "logo.bmp";
    test::WriteBytes(bmp,
                     test::BuildBmp(test::MonoRecipe([](int x, int y) { return (x ^ y) & 1; })));
    hands.SetText(kPathEdit, bmp);
    WriteResult = kResultNone;
    if (!LoadLogo(hands, form.job) || hartPort.Open("COM1") != 1) {
        std::fprintf(stderr, "cannot load the logo or open the port\n");
        return false;
    }
    form.job.portOpen = 1;

    const double cpuStart = CpuUs();
    const std::int64_t wallStart = platform::MonotonicNs();
    AutoWriteCommand(form);
    const bool ended = hands.Done().Wait(boards * 60'000);
    StopWritersForDestroy(form);
    const double cpuUs = CpuUs() - cpuStart;
    const double wallUs = static_cast<double>(platform::MonotonicNs() - wallStart) / 1e3;
    hartPort.Close();
    board.WriteInput("quit\n");
    int code = 0;
    board.Wait(5000, code);

    if (!ended || !hands.Failure().empty()) {
        std::fprintf(stderr, "the run did not finish: %s\n", hands.Failure().c_str());
        return false;
    }
    const double share = 100.0 * cpuUs / wallUs;
    std::printf(
        "\nautomatic HART run, %d boards written in %.1f s: tool's processor time %.1f ms,"
        " %.2f %% of one core\n",
        hands.Written(), wallUs / 1e6, cpuUs / 1e3, share);
    std::printf("  goal (<= 5 %% of one core): %s\n", share <= 5.0 ? "met" : "NOT met");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int boards = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;

    // Holds preempted by other processes end late by whole milliseconds: the
    // load average tells whether the machine was busy before the bench began.
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) std::printf("load average before: %.2f\n", load[0]);
    std::printf("lateness after T: hold end - (start + T); cpu: processor time of one hold\n");

    MeasureHolds("quiet", false, true, scale);
    MeasureHolds("quiet", false, false, scale);
    MeasureHolds("two CPU-bound processes beside it", true, true, scale);
    MeasureHolds("two CPU-bound processes beside it", true, false, scale);
    std::printf("\nreal-time scheduling for the holds: %s\n", platform::RealTimeHoldsGranted()
                                                                  ? "granted"
                                                                  : "refused (an ordinary user "
                                                                    "without an rtprio limit)");

    const bool run = MeasureAutomaticRun(boards);
    if (::getloadavg(load, 1) == 1) std::printf("load average after: %.2f\n", load[0]);
    return run ? 0 : 1;
}
