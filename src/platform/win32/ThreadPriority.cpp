#include <windows.h>

#include "platform/Thread.h"

namespace velmora::platform {

bool RaiseCurrentThreadPriority() {
    // Within the process's priority class; no privilege needed up to HIGHEST.
    return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST) != 0;
}

}  // namespace velmora::platform
