/*
 * Keeps wake-up delays in a ring of atomic slots, filled without a lock, and finds the largest one
 * still young enough to count.
 */
#include "platform/WakeLateness.h"

#include <algorithm>

namespace velmora::platform {

void WakeLateness::Note(std::int64_t lateNs, std::int64_t atNs) {
    // The 65th sample has index 64, and 64 % 64 = 0 replaces the oldest.
    Sample& sample = samples_[next_.fetch_add(1, std::memory_order_relaxed) % kHoldLatenessWindow];
    sample.lateNs.store(lateNs, std::memory_order_relaxed);
    sample.atNs.store(atNs, std::memory_order_relaxed);
}

std::int64_t WakeLateness::Largest(std::int64_t nowNs) const {
    std::int64_t largest = 0;
    for (const Sample& sample : samples_) {
        const std::int64_t atNs = sample.atNs.load(std::memory_order_relaxed);
        if (atNs == 0 || nowNs - atNs > kHoldLatenessMemoryNs) continue;
        largest = std::max(largest, sample.lateNs.load(std::memory_order_relaxed));
    }
    return largest;
}

}  // namespace velmora::platform
