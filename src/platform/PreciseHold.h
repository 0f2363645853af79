// Holding the calling thread until an exact moment on the monotonic clock.
//
// A plain sleep wakes up late: tens of microseconds on a quiet machine,
// milliseconds now and then on a busy or virtual one. A pure busy wait is
// exact but burns a core for the whole time. The hold sleeps until shortly
// before the target and spins on the clock for the rest. How long before is
// learned: every sleep of a hold notes how late it woke up, and the margin is
// the largest lateness of the recent sleeps (WakeLateness) with some room on
// top, bounded below and above, so a machine that wakes up late gets a longer
// spin and a quiet one a short spin.
//
// Where the system permits it (root, or an rtprio limit for the user), the
// hold runs under SCHED_FIFO: its wake-up then comes before any ordinary
// process, even on a busy machine. Where it does not, the hold goes on
// quietly at the thread's own priority. On Windows the hold's thread runs at
// the top priority of its process's class (THREAD_PRIORITY_TIME_CRITICAL),
// which every user may ask for.
#pragma once

#include <cstdint>

namespace velmora::platform {

// Bounds of the spin margin. The lower bound is also the margin until the
// first sleeps have been observed.
inline constexpr std::int64_t kHoldSpinNs = 200'000;
inline constexpr std::int64_t kMaxHoldSpinNs = 4'000'000;
// Room above the largest recent lateness: a quarter of it, plus this.
inline constexpr std::int64_t kHoldSpinRoomNs = 50'000;

// The SCHED_FIFO priority of a hold (or the rtprio limit, when lower).
inline constexpr int kHoldRealTimePriority = 10;

// Returns once MonotonicNs() > targetNs (strictly later, as a counter that is
// read again and again until it has passed the mark).
void HoldUntilNs(std::int64_t targetNs);

// The spin margin the next hold will use.
std::int64_t HoldSpinMarginNs();

// Runs the calling thread under SCHED_FIFO for its lifetime where the system
// permits it, and puts the thread's own policy back at the end. Sections nest
// (only the outermost changes anything). A thread that sends a keyed request
// opens one around the write, the hold and the drop of RTS, so that nothing
// delays the drop once the hold has ended.
class RealTimeSection {
  public:
    RealTimeSection();
    ~RealTimeSection();
    RealTimeSection(const RealTimeSection&) = delete;
    RealTimeSection& operator=(const RealTimeSection&) = delete;

    // True when the thread runs under SCHED_FIFO within the section.
    bool RealTime() const { return realTime_; }

  private:
    bool Enter();

    bool outermost_ = false;
    bool changed_ = false;
    bool realTime_ = false;
    int policy_ = 0;
    int priority_ = 0;
};

// True when the calling thread runs under a real-time policy now.
bool CurrentThreadRunsRealTime();

// Whether holds may ask for real-time scheduling at all (default true). A
// bench turns it off to compare; the system's refusal is remembered apart.
void AllowRealTimeHolds(bool allowed);
// True once a section has run under SCHED_FIFO; false when the system has
// refused it (or nothing has asked yet).
bool RealTimeHoldsGranted();

}  // namespace velmora::platform
