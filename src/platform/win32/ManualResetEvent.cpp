#include "platform/ManualResetEvent.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "FineTimer.h"

namespace velmora::platform {

ManualResetEvent::ManualResetEvent(bool initiallySet)
    : handle_(::CreateEventW(nullptr, TRUE, initiallySet ? TRUE : FALSE, nullptr)) {
    // Without its event object the event cannot work at all; this only
    // happens when the process has run out of handles.
    if (handle_ == nullptr) std::abort();
}

ManualResetEvent::~ManualResetEvent() {
    ::CloseHandle(handle_);
}

void ManualResetEvent::Set() {
    ::SetEvent(handle_);
}

void ManualResetEvent::Reset() {
    ::ResetEvent(handle_);
}

bool ManualResetEvent::IsSet() const {
    return Wait(0);
}

bool ManualResetEvent::Wait(int timeoutMs) const {
    return WaitForAny({this}, timeoutMs) == 0;
}

int WaitForAny(std::initializer_list<const ManualResetEvent*> events, int timeoutMs) {
    if (events.size() == 0 || events.size() > MAXIMUM_WAIT_OBJECTS) return kWaitFailed;
    std::vector<HANDLE> handles;
    handles.reserve(events.size());
    for (const ManualResetEvent* e : events)
        handles.push_back(e->Handle());
    UseFineTimer();
    // With several set, the lowest index is reported: the first in the order given.
    const DWORD rc = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                              FALSE, timeoutMs < 0 ? INFINITE : timeoutMs);
    if (rc == WAIT_TIMEOUT) return kWaitTimedOut;
    if (rc >= WAIT_OBJECT_0 && rc < WAIT_OBJECT_0 + handles.size())
        return static_cast<int>(rc - WAIT_OBJECT_0);
    return kWaitFailed;
}

}  // namespace velmora::platform
