/*
 * Reads the monotonic clock as one count of nanoseconds and sleeps until a point on that same
 * scale, so a target worked out from MonotonicNs can go straight to SleepUntilNs.
 */
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>

namespace velmora::platform {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

timespec ToTimespec(std::int64_t ns) {
    // For example 1'500'000'000 ns becomes 1 s and 500'000'000 ns.
    return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}
}  // namespace

std::int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void SleepUntilNs(std::int64_t targetNs) {
    const timespec target = ToTimespec(targetNs);
    // The target is absolute, so a sleep cut short by a signal is simply started again without
    // drifting later.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

}  // namespace velmora::platform
