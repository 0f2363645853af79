// The monotonic clock and the helpers built on it. Everything above the
// platform layer measures time through these, never through clock_gettime.
#pragma once

#include <cstdint>

namespace velmora::platform {

// Nanoseconds on the monotonic clock (not affected by setting the date).
std::int64_t MonotonicNs();

// Milliseconds on the monotonic clock: the tick count used for time-outs.
std::int64_t TickMs();

void SleepMs(int ms);

// Sleeps until the monotonic clock reads at least targetNs.
void SleepUntilNs(std::int64_t targetNs);

// A point in the future, for loops that wait in several steps but must not
// wait longer than their time-out in total. A negative time-out never expires.
class Deadline {
  public:
    explicit Deadline(int timeoutMs);

    bool Infinite() const { return endNs_ < 0; }
    bool Expired() const;
    // Milliseconds left, rounded up, for poll(): -1 when infinite, never below 0.
    int RemainingMsForPoll() const;

  private:
    std::int64_t endNs_;
};

}  // namespace velmora::platform
