// How exactly and how cheaply a timed HART write holds for its line time.
//
// For each hold length (the line times of 0, 10, 18 and 82 bytes at 1200 baud
// 8O1) it holds again and again with CMyHRTimer, as WriteTimed does, and
// prints the distribution of (end - T) in microseconds and the processor time
// each hold costs as a share of T. Goals: p99 below 200 us, processor time
// below 5 % of T.
//
// usage: hart_hold_bench [SCALE]   SCALE divides the number of holds (default 1)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "hart/CMyHRTimer.h"
#include "hart/LineTime.h"
#include "platform/Clock.h"

using velmora::hart::CMyHRTimer;

namespace {

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures Distribution(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    Figures f;
    const std::size_t n = values.size();
    f.median = values[n / 2];
    f.p99 = values[std::min(n - 1, static_cast<std::size_t>(0.99 * static_cast<double>(n)))];
    f.max = values.back();
    return f;
}

double CpuMs() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    struct Run {
        std::size_t bytes;
        int holds;
    };
    const Run runs[] = {{0, 200}, {10, 200}, {18, 200}, {82, 20}};

    std::printf("%-10s %6s %11s %11s %11s %9s %11s %10s\n", "T (ms)", "holds", "median us",
                "p99 us", "max us", ">200 us", "cpu % of T", "cpu max %");
    bool met = true;
    for (const Run& run : runs) {
        const double t = velmora::hart::LineTimeMs(run.bytes, 1200, 8, 0, 1);
        const int holds = std::max(1, run.holds / scale);
        std::vector<double> lateUs, cpuShare;
        double cpuTotal = 0;
        for (int i = 0; i < holds; ++i) {
            // A pause between holds, as between two requests.
            velmora::platform::SleepMs(2);
            CMyHRTimer timer;
            const double cpuStart = CpuMs();
            timer.Start();
            timer.HoldUntilElapsedMs(t);
            const std::int64_t endNs = velmora::platform::MonotonicNs();
            const double cpu = CpuMs() - cpuStart;
            lateUs.push_back(static_cast<double>(endNs - timer.StartCount()) / 1e3 - t * 1e3);
            cpuShare.push_back(100.0 * cpu / t);
            cpuTotal += cpu;
        }
        const Figures late = Distribution(lateUs);
        const Figures cpu = Distribution(cpuShare);
        const double cpuPercent = 100.0 * cpuTotal / (t * holds);
        const auto over =
            std::count_if(lateUs.begin(), lateUs.end(), [](double us) { return us > 200.0; });
        std::printf("%-10.2f %6d %11.1f %11.1f %11.1f %9ld %11.2f %10.2f\n", t, holds, late.median,
                    late.p99, late.max, static_cast<long>(over), cpuPercent, cpu.max);
        met = met && late.p99 < 200.0 && cpuPercent < 5.0;
    }
    std::printf("goals (p99 < 200 us, cpu < 5 %% of T): %s\n", met ? "met" : "NOT met");
    // Holds preempted by other processes end late by whole milliseconds: the
    // load average tells whether the machine was busy.
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) std::printf("load average: %.2f\n", load[0]);
    return 0;
}
