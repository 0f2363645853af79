/*
 * Measures the time since a start point on the monotonic clock and holds the caller until a given
 * time past that point.
 */
#include "hart/CMyHRTimer.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/PreciseHold.h"

namespace velmora::hart {

namespace {
constexpr double kNsPerSecond = 1e9;
}

CMyHRTimer::CMyHRTimer() : frequency_(kNsPerSecond) {}

void CMyHRTimer::Start() {
    startCount_ = platform::MonotonicNs();
    currentCount_ = startCount_;
}

void CMyHRTimer::StartAt(std::int64_t monotonicNs) {
    startCount_ = monotonicNs;
    currentCount_ = startCount_;
}

double CMyHRTimer::ElapsedMs() {
    currentCount_ = platform::MonotonicNs();
    return static_cast<double>(currentCount_ - startCount_) / frequency_ * 1000.0;
}

void CMyHRTimer::HoldUntilElapsedMs(double ms) {
    if (ms < 0) ms = 0;
    // Rounded up so that the deadline is not set early: 0.0000015 ms is 1.5 ns and becomes 2.
    const auto offsetNs = static_cast<std::int64_t>(std::ceil(ms * frequency_ / 1000.0));
    // Counted from the start, not from now, so the lateness of one hold does not add to the next.
    platform::HoldUntilNs(startCount_ + offsetNs);
    currentCount_ = platform::MonotonicNs();
}

}  // namespace velmora::hart
