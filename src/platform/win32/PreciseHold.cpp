#include "platform/PreciseHold.h"

#include "platform/Clock.h"

namespace velmora::platform {

// The sleep is a high-resolution waitable timer (SleepUntilNs); the spin reads
// the performance counter.
void HoldUntilNs(std::int64_t targetNs) {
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
