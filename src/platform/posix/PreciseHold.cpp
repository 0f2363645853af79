#include "platform/PreciseHold.h"

#include <sys/prctl.h>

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
}  // namespace

void HoldUntilNs(std::int64_t targetNs) {
    TightenTimerSlackOnce();
    const std::int64_t nowNs = MonotonicNs();
    std::int64_t spinNs = (targetNs - nowNs) / kHoldSpinShare;
    if (spinNs < kHoldSpinNs) spinNs = kHoldSpinNs;
    if (spinNs > kMaxHoldSpinNs) spinNs = kMaxHoldSpinNs;
    const std::int64_t wakeNs = targetNs - spinNs;
    if (nowNs < wakeNs) SleepUntilNs(wakeNs);
    while (MonotonicNs() <= targetNs) {
    }
}

}  // namespace velmora::platform
