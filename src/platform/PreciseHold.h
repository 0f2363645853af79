// Holding the calling thread until an exact moment on the monotonic clock.
//
// A plain sleep wakes up tens to hundreds of microseconds late; a pure busy
// wait is exact but burns a core for the whole time. The hold sleeps until
// shortly before the target and spins on the clock for the rest, so it ends
// within a few microseconds of the target while spinning only briefly.
#pragma once

#include <cstdint>

namespace velmora::platform {

// How long before the target the hold stops sleeping and starts spinning: a
// twenty-fifth of the hold (so that the spin costs at most 4 % of a processor
// over the hold), but at least kHoldSpinNs and at most kMaxHoldSpinNs. A
// wake-up from a sleep comes tens to hundreds of microseconds late, on a busy
// or virtual machine now and then a millisecond or more; the longer margin of
// a long hold covers those at a small share of its time.
inline constexpr std::int64_t kHoldSpinNs = 200'000;
inline constexpr std::int64_t kMaxHoldSpinNs = 2'000'000;
inline constexpr std::int64_t kHoldSpinShare = 25;

// Returns once MonotonicNs() > targetNs (strictly later, as a counter that is
// read again and again until it has passed the mark).
void HoldUntilNs(std::int64_t targetNs);

}  // namespace velmora::platform
