// How late the recent sleeps of the precise holds woke up. The spin margin of
// a hold is learned from it, so it should speak of the machine as it is now:
// a sample counts while it is among the latest kHoldLatenessWindow and no
// older than kHoldLatenessMemoryNs. A burst of late wake-ups while eight
// stations write side by side then stops costing a long spin on every probe
// of an idle fixture a moment later.
//
// Shared by every thread that holds (lateness is a property of the machine,
// not of one thread): lock-free, and a sample read half-written only shifts
// an estimate.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora::platform {

// How many of the latest sleeps are looked back on, and for how long.
inline constexpr int kHoldLatenessWindow = 64;
inline constexpr std::int64_t kHoldLatenessMemoryNs = 2'000'000'000;

class WakeLateness {
  public:
    // A sleep that should have ended at atNs - lateNs ended at atNs.
    void Note(std::int64_t lateNs, std::int64_t atNs);
    // The largest lateness that still counts at nowNs; 0 when none does.
    std::int64_t Largest(std::int64_t nowNs) const;

  private:
    struct Sample {
        std::atomic<std::int64_t> lateNs{0};
        // 0: never noted.
        std::atomic<std::int64_t> atNs{0};
    };
    Sample samples_[kHoldLatenessWindow];
    std::atomic<unsigned> next_{0};
};

}  // namespace velmora::platform
