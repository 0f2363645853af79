/*
 * Holds a thread until a precise moment by sleeping to shortly before it and spinning over the
 * rest. How early the sleep ends follows from how late earlier sleeps woke. A RealTimeSection
 * raises the thread's scheduling for the duration; sections nest per thread, and only the
 * outermost one changes or restores anything.
 */
#include "platform/PreciseHold.h"

#include <algorithm>
#include <atomic>

#include "platform/Clock.h"
#include "platform/ThreadScheduling.h"
#include "platform/WakeLateness.h"

namespace velmora::platform {

namespace {

WakeLateness& Lateness() {
    static WakeLateness lateness;
    return lateness;
}

std::atomic<bool> realTimeAllowed{true};
// Set once the system has refused real-time scheduling: not asked again.
std::atomic<bool> realTimeRefused{false};
// Stays true once a switch has succeeded, even after the thread's scheduling is restored.
std::atomic<bool> realTimeGranted{false};
thread_local int sectionDepth = 0;
// Whether the outermost section of this thread runs real-time.
thread_local bool sectionRealTime = false;

}  // namespace

std::int64_t HoldSpinMarginNs() {
    // A largest lateness of 80 us gives 80 + 20 us plus the fixed room, before clamping.
    const std::int64_t largest = Lateness().Largest(MonotonicNs());
    return std::clamp(largest + largest / 4 + kHoldSpinRoomNs, kHoldSpinNs, kMaxHoldSpinNs);
}

void HoldUntilNs(std::int64_t targetNs) {
    thread_local bool tightened = false;
    if (!tightened) {
        TightenWakeUps();
        tightened = true;
    }
    const RealTimeSection section;
    const std::int64_t wakeNs = targetNs - HoldSpinMarginNs();
    if (MonotonicNs() < wakeNs) {
        SleepUntilNs(wakeNs);
        // Read before Note, so its own cost does not count as lateness.
        const std::int64_t wokeNs = MonotonicNs();
        Lateness().Note(wokeNs - wakeNs, wokeNs);
    }
    // Spins until the clock is past targetNs; a target already gone by falls straight through.
    while (MonotonicNs() <= targetNs) {
    }
}

RealTimeSection::RealTimeSection() {
    outermost_ = sectionDepth++ == 0;
    // A nested section takes over the outer one's result and leaves changed_ alone, so its end
    // cannot drop the scheduling early.
    if (!outermost_) {
        realTime_ = sectionRealTime;
        return;
    }
    realTime_ = Enter();
    sectionRealTime = realTime_;
}

bool RealTimeSection::Enter() {
    if (!realTimeAllowed.load() || realTimeRefused.load()) return false;
    ThreadScheduling own;
    if (!ReadThreadScheduling(own)) return false;
    policy_ = own.policy;
    priority_ = own.priority;
    // changed_ stays unset here, so the destructor leaves a thread that was already real-time as
    // it was.
    if (IsRealTimeScheduling(own)) return true;  // already: nothing to change
    if (!EnterRealTimeScheduling()) {
        realTimeRefused.store(true);
        return false;
    }
    changed_ = true;
    realTimeGranted.store(true);
    return true;
}

RealTimeSection::~RealTimeSection() {
    --sectionDepth;
    if (outermost_) sectionRealTime = false;
    if (changed_) RestoreThreadScheduling({policy_, priority_});
}

bool CurrentThreadRunsRealTime() {
    ThreadScheduling now;
    return ReadThreadScheduling(now) && IsRealTimeScheduling(now);
}

void AllowRealTimeHolds(bool allowed) {
    // Takes effect when an outermost section next begins; running ones keep their scheduling.
    realTimeAllowed.store(allowed);
}

bool RealTimeHoldsGranted() {
    return realTimeGranted.load() && !realTimeRefused.load();
}

}  // namespace velmora::platform
