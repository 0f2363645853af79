/*
 * Derives millisecond ticks, relative sleeps and deadlines from MonotonicNs, so they share one
 * time base.
 */
#include "platform/Clock.h"

namespace velmora::platform {

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
}  // namespace

std::int64_t TickMs() {
    return MonotonicNs() / kNsPerMs;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    SleepUntilNs(MonotonicNs() + ms * kNsPerMs);
}

// -1 marks a deadline without end; a zero time-out has expired at once.
Deadline::Deadline(int timeoutMs)
    : endNs_(timeoutMs < 0 ? -1 : MonotonicNs() + std::int64_t{timeoutMs} * kNsPerMs) {}

bool Deadline::Expired() const {
    return !Infinite() && MonotonicNs() >= endNs_;
}

int Deadline::RemainingMsForPoll() const {
    if (Infinite()) return -1;
    const std::int64_t left = endNs_ - MonotonicNs();
    if (left <= 0) return 0;
    // Rounding up keeps a poll loop from spinning on 0 during the last fraction: 1,500,000 ns left
    // gives 2.
    return static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
}

}  // namespace velmora::platform
