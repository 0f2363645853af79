#include "platform/ThreadScheduling.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>

#include "platform/PreciseHold.h"

namespace velmora::platform {

bool ReadThreadScheduling(ThreadScheduling& scheduling) {
    sched_param param{};
    if (::pthread_getschedparam(::pthread_self(), &scheduling.policy, &param) != 0) return false;
    scheduling.priority = param.sched_priority;
    return true;
}

bool IsRealTimeScheduling(const ThreadScheduling& scheduling) {
    return scheduling.policy == SCHED_FIFO || scheduling.policy == SCHED_RR;
}

// SCHED_FIFO at the hold's priority, or at the rtprio limit when that is lower.
bool EnterRealTimeScheduling() {
    sched_param param{};
    param.sched_priority = kHoldRealTimePriority;
    int error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
    if (error == EPERM) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1 &&
            limit.rlim_cur < static_cast<rlim_t>(kHoldRealTimePriority)) {
            param.sched_priority = static_cast<int>(limit.rlim_cur);
            error = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
        }
    }
    return error == 0;
}

void RestoreThreadScheduling(const ThreadScheduling& scheduling) {
    sched_param param{};
    param.sched_priority = scheduling.priority;
    ::pthread_setschedparam(::pthread_self(), scheduling.policy, &param);
}

// The kernel may defer a sleeping thread's wake-up by its timer slack (50 us by
// default) to batch wake-ups; the hold wants it as early as possible.
void TightenWakeUps() {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace velmora::platform
