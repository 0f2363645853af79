#include "platform/Clock.h"

#include <time.h>

#include <cerrno>

namespace velmora::platform {

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

timespec ToTimespec(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}
}  // namespace

std::int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

std::int64_t TickMs() {
    return MonotonicNs() / kNsPerMs;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    SleepUntilNs(MonotonicNs() + ms * kNsPerMs);
}

void SleepUntilNs(std::int64_t targetNs) {
    const timespec target = ToTimespec(targetNs);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

Deadline::Deadline(int timeoutMs)
    : endNs_(timeoutMs < 0 ? -1 : MonotonicNs() + std::int64_t{timeoutMs} * kNsPerMs) {}

bool Deadline::Expired() const {
    return !Infinite() && MonotonicNs() >= endNs_;
}

int Deadline::RemainingMsForPoll() const {
    if (Infinite()) return -1;
    const std::int64_t left = endNs_ - MonotonicNs();
    if (left <= 0) return 0;
    return static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
}

}  // namespace velmora::platform
