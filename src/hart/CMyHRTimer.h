// The high-resolution timer of a timed write: a start reading and a hold until
// a given time after it, on the monotonic clock.
//
// The monotonic clock agrees across processors, so the readings need no
// pinning of the thread to one processor.
#pragma once

#include <cstdint>

namespace velmora::hart {

class CMyHRTimer {
  public:
    CMyHRTimer();
    virtual ~CMyHRTimer() = default;

    // Counts per second of the clock behind the readings.
    double Frequency() const { return frequency_; }

    // Takes the start reading.
    void Start();
    // Takes a reading taken elsewhere on the monotonic clock (nanoseconds) as
    // the start: the moment a write call started.
    void StartAt(std::int64_t monotonicNs);
    std::int64_t StartCount() const { return startCount_; }

    // Milliseconds from the start reading to now.
    double ElapsedMs();

    // Returns once more than ms milliseconds have passed since the start
    // reading. It sleeps for most of the time and spins only for a margin
    // learned from how late this machine wakes up (platform::HoldUntilNs), so
    // a long hold does not keep a processor busy.
    void HoldUntilElapsedMs(double ms);

  private:
    std::int64_t startCount_ = 0;
    std::int64_t currentCount_ = 0;
    double frequency_ = 0.0;
};

}  // namespace velmora::hart
