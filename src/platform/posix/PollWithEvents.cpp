/*
 * Waits on one device descriptor and a set of events together, so that a thread waiting for a
 * device can be woken by another thread.
 */
#include "platform/PollWithEvents.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/Clock.h"

namespace velmora::platform {

// Events are looked at before the device, and the lowest index wins when several are set.
// eventIndex is written only for DeviceWait::Event; revents only when no event was set.
DeviceWait PollWithEvents(int fd, short wanted,
                          std::initializer_list<const ManualResetEvent*> events, int timeoutMs,
                          int* eventIndex, short* revents) {
    std::vector<pollfd> fds;
    fds.reserve(events.size() + 1);
    for (const ManualResetEvent* e : events)
        fds.push_back(pollfd{e->Fd(), POLLIN, 0});
    // The device goes last: the loop over the events stops one short of the end, and fds.back() is
    // the device.
    fds.push_back(pollfd{fd, wanted, 0});
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int rc = ::poll(fds.data(), fds.size(), deadline.RemainingMsForPoll());
        if (rc < 0) {
            if (errno == EINTR) continue;
            return DeviceWait::Failed;
        }
        for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
            if (fds[i].revents & POLLIN) {
                if (eventIndex) *eventIndex = static_cast<int>(i);
                return DeviceWait::Event;
            }
        }
        const short got = fds.back().revents;
        if (revents) *revents = got;
        // Comes before the hang-up test, so input still queued when the other side closes can be
        // read before the device is reported gone.
        if (got & wanted) return DeviceWait::Ready;
        if (got & (POLLHUP | POLLERR | POLLNVAL)) return DeviceWait::Gone;
        if (deadline.Expired()) return DeviceWait::TimedOut;
    }
}

}  // namespace velmora::platform
