#include "platform/ThreadScheduling.h"

#include <windows.h>

#include "FineTimer.h"

namespace velmora::platform {

bool ReadThreadScheduling(ThreadScheduling& scheduling) {
    const int priority = ::GetThreadPriority(::GetCurrentThread());
    if (priority == THREAD_PRIORITY_ERROR_RETURN) return false;
    scheduling.policy = static_cast<int>(::GetPriorityClass(::GetCurrentProcess()));
    scheduling.priority = priority;
    return true;
}

bool IsRealTimeScheduling(const ThreadScheduling& scheduling) {
    return scheduling.priority == THREAD_PRIORITY_TIME_CRITICAL ||
           static_cast<DWORD>(scheduling.policy) == REALTIME_PRIORITY_CLASS;
}

// The thread's own class is left alone: REALTIME_PRIORITY_CLASS for the whole
// process needs a privilege and would starve the rest of the desktop.
bool EnterRealTimeScheduling() {
    return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

void RestoreThreadScheduling(const ThreadScheduling& scheduling) {
    ::SetThreadPriority(::GetCurrentThread(), scheduling.priority);
}

// The sleep is a high-resolution waitable timer where the system has one, the
// 1 ms system timer otherwise.
void TightenWakeUps() {
    UseFineTimer();
}

}  // namespace velmora::platform
