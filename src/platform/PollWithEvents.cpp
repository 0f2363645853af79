/*
 * Polls the events' descriptors together with one other descriptor, retrying until something is
 * ready, poll fails or the deadline passes.
 */
#include "platform/PollWithEvents.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/Clock.h"

namespace velmora::platform {

PollOutcome PollWithEvents(int fd, short wanted,
                           std::initializer_list<const ManualResetEvent*> events, int timeoutMs) {
    std::vector<pollfd> fds;
    fds.reserve(events.size() + 1);
    for (const ManualResetEvent* e : events)
        fds.push_back(pollfd{e->Fd(), POLLIN, 0});
    // The descriptor goes last, so an index into fds is also the event's index in the caller's
    // list.
    fds.push_back(pollfd{fd, wanted, 0});
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds.data(), fds.size(), deadline.RemainingMsForPoll());
        if (rc < 0) {
            // A signal only restarts the wait; the deadline was fixed before the loop, so the
            // total time does not grow.
            if (errno == EINTR) continue;
            return {PollOutcome::Kind::Failed};
        }
        for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
            if (fds[i].revents & POLLIN) return {PollOutcome::Kind::Event, static_cast<int>(i)};
        }
        const short revents = fds.back().revents;
        // poll reports hang-up and errors even when not asked for; revents lets the caller tell
        // them from wanted conditions.
        if (revents & (wanted | POLLHUP | POLLERR | POLLNVAL))
            return {PollOutcome::Kind::Descriptor, -1, revents};
        if (deadline.Expired()) return {PollOutcome::Kind::TimedOut};
    }
}

}  // namespace velmora::platform
