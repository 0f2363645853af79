#include "platform/PreciseHold.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/Clock.h"

namespace velmora::platform {

namespace {

// The kernel may defer a sleeping thread's wake-up by its timer slack (50 us by
// default) to batch wake-ups; the hold wants it as early as possible.
void TightenTimerSlackOnce() {
    thread_local bool done = false;
    if (!done) {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
}

// The wake-up lateness of the latest sleeps, shared by every thread that holds:
// it is a property of the machine, not of one thread.
struct LatenessWindow {
    std::atomic<std::int64_t> lateNs[kHoldLatenessWindow] = {};
    std::atomic<unsigned> next{0};

    void Note(std::int64_t ns) {
        const unsigned at = next.fetch_add(1, std::memory_order_relaxed) % kHoldLatenessWindow;
        lateNs[at].store(ns, std::memory_order_relaxed);
    }
    std::int64_t Largest() const {
        std::int64_t largest = 0;
        for (const auto& ns : lateNs)
            largest = std::max(largest, ns.load(std::memory_order_relaxed));
        return largest;
    }
};

LatenessWindow& Lateness() {
    static LatenessWindow window;
    return window;
}

std::atomic<bool> realTimeAllowed{true};
// Set once the system has refused SCHED_FIFO: not asked again.
std::atomic<bool> realTimeRefused{false};
std::atomic<bool> realTimeGranted{false};
thread_local int sectionDepth = 0;
// Whether the outermost section of this thread runs real-time.
thread_local bool sectionRealTime = false;

// SCHED_FIFO at the hold's priority, or at the rtprio limit when that is lower.
bool EnterFifo() {
    sched_param param{};
    param.sched_priority = kHoldRealTimePriority;
    int error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
    if (error == EPERM) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1 &&
            limit.rlim_cur < static_cast<rlim_t>(kHoldRealTimePriority)) {
            param.sched_priority = static_cast<int>(limit.rlim_cur);
            error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
        }
    }
    return error == 0;
}

}  // namespace

std::int64_t HoldSpinMarginNs() {
    const std::int64_t largest = Lateness().Largest();
    return std::clamp(largest + largest / 4 + kHoldSpinRoomNs, kHoldSpinNs, kMaxHoldSpinNs);
}

void HoldUntilNs(std::int64_t targetNs) {
    TightenTimerSlackOnce();
    const RealTimeSection section;
    const std::int64_t wakeNs = targetNs - HoldSpinMarginNs();
    if (MonotonicNs() < wakeNs) {
        SleepUntilNs(wakeNs);
        Lateness().Note(MonotonicNs() - wakeNs);
    }
    while (MonotonicNs() <= targetNs) {
    }
}

RealTimeSection::RealTimeSection() {
    outermost_ = sectionDepth++ == 0;
    if (!outermost_) {
        realTime_ = sectionRealTime;
        return;
    }
    realTime_ = Enter();
    sectionRealTime = realTime_;
}

bool RealTimeSection::Enter() {
    if (!realTimeAllowed.load() || realTimeRefused.load()) return false;
    sched_param param{};
    if (::pthread_getschedparam(::pthread_self(), &policy_, &param) != 0) return false;
    priority_ = param.sched_priority;
    if (policy_ == SCHED_FIFO || policy_ == SCHED_RR) return true;  // already: nothing to change
    if (!EnterFifo()) {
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
    if (!changed_) return;
    sched_param param{};
    param.sched_priority = priority_;
    ::pthread_setschedparam(::pthread_self(), policy_, &param);
}

bool CurrentThreadRunsRealTime() {
    int policy = 0;
    sched_param param{};
    if (::pthread_getschedparam(::pthread_self(), &policy, &param) != 0) return false;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

void AllowRealTimeHolds(bool allowed) {
    realTimeAllowed.store(allowed);
}

bool RealTimeHoldsGranted() {
    return realTimeGranted.load() && !realTimeRefused.load();
}

}  // namespace velmora::platform
