#include "platform/ManualResetEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "platform/HappensBefore.h"

namespace velmora::platform {

ManualResetEvent::ManualResetEvent(bool initiallySet)
    : fd_(::eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without its descriptor the event cannot work at all; this only happens
    // when the process has run out of descriptors.
    if (fd_ < 0) std::abort();
}

ManualResetEvent::~ManualResetEvent() {
    ::close(fd_);
}

void ManualResetEvent::Set() {
    const std::uint64_t one = 1;
    // The counter only grows until Reset; EAGAIN (counter full) cannot happen
    // in practice and leaves the event set anyway. The sanitizer sees the
    // write but not that a poll saw it: told here and where a wait ends.
    HappensBefore(this);
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void ManualResetEvent::Reset() {
    std::uint64_t value;
    // Non-semaphore eventfd: one read takes the whole counter back to zero.
    [[maybe_unused]] auto n = ::read(fd_, &value, sizeof value);
}

bool ManualResetEvent::IsSet() const {
    return Wait(0);
}

bool ManualResetEvent::Wait(int timeoutMs) const {
    return WaitForAny({this}, timeoutMs) == 0;
}

int WaitForAny(std::initializer_list<const ManualResetEvent*> events, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(events.size());
    for (const ManualResetEvent* e : events)
        fds.push_back(pollfd{e->Fd(), POLLIN, 0});

    const Deadline deadline(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds.data(), fds.size(), deadline.RemainingMsForPoll());
        if (rc < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & POLLIN) {
                HappensAfter(events.begin()[i]);
                return static_cast<int>(i);
            }
        }
        if (deadline.Expired()) return kWaitTimedOut;
    }
}

}  // namespace velmora::platform
