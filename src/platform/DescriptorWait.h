// Waiting on several descriptors at once, up to a moment on the monotonic
// clock given in nanoseconds (poll's millisecond steps are too coarse for
// pacing bytes at a line's character time).
#pragma once

#include <cstdint>
#include <span>

namespace velmora::platform {

struct DescriptorWatch {
    int fd = -1;  // negative: not watched
    // Results of the wait.
    bool readable = false;
    bool hungUp = false;  // POLLHUP, POLLERR or POLLNVAL
};

// Waits until one of the descriptors is readable or has hung up, or until the
// monotonic clock reaches untilNs (negative: no limit). Returns true when a
// descriptor is ready, false at the time limit; failed is set when the wait
// itself failed. ManualResetEvent::Fd() can be watched like any descriptor.
bool WaitReadableUntil(std::span<DescriptorWatch> watches, std::int64_t untilNs,
                       bool* failed = nullptr);

}  // namespace velmora::platform
