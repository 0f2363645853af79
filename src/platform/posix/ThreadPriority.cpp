#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Thread.h"

namespace velmora::platform {

bool RaiseCurrentThreadPriority() {
    // A lower nice value for this thread alone; needs CAP_SYS_NICE.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, tid, -10) == 0;
}

}  // namespace velmora::platform
