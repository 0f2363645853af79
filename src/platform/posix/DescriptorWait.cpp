/*
 * Waits until one of several descriptors has input or has hung up, or until a point on the
 * MonotonicNs scale is reached. The answers are written back into the caller's watches.
 */
#include "platform/DescriptorWait.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/Clock.h"

namespace velmora::platform {

// A negative untilNs waits without limit. False means time ran out or ppoll failed, and only
// failed, if given, tells the two apart. True may also mean nothing but a hang-up, so look at both
// flags of each watch.
bool WaitReadableUntil(std::span<DescriptorWatch> watches, std::int64_t untilNs, bool* failed) {
    if (failed) *failed = false;
    std::vector<pollfd> fds;
    fds.reserve(watches.size());
    for (DescriptorWatch& w : watches) {
        w.readable = false;
        w.hungUp = false;
        fds.push_back(pollfd{w.fd, POLLIN, 0});
    }
    for (;;) {
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (untilNs >= 0) {
            // Worked out afresh on each pass, so signals do not lengthen the wait. A deadline
            // already past leaves the timeout at zero, which still polls once.
            const std::int64_t left = untilNs - MonotonicNs();
            if (left > 0) {
                timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
            }
            timeoutPtr = &timeout;
        }
        const int rc = ::ppoll(fds.data(), fds.size(), timeoutPtr, nullptr);
        if (rc < 0) {
            if (errno == EINTR) continue;
            if (failed) *failed = true;
            return false;
        }
        if (rc == 0) {
            // Guards against a wake-up slightly before the deadline: the loop goes round for the
            // remainder.
            if (untilNs >= 0 && MonotonicNs() < untilNs) continue;
            return false;
        }
        // poll fills fds in the order of watches, so the same index serves both.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            watches[i].readable = (fds[i].revents & POLLIN) != 0;
            watches[i].hungUp = (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
        return true;
    }
}

}  // namespace velmora::platform
