// The calling thread's scheduling as the precise holds need it, for the
// system being built for: read, switched to the real-time class, put back.
// Used by PreciseHold.cpp alone.
//
// POSIX: the policy is SCHED_OTHER, SCHED_FIFO, ...; real time is SCHED_FIFO
// or SCHED_RR. Windows: the policy is the process's priority class and the
// priority the thread's; real time is THREAD_PRIORITY_TIME_CRITICAL (the top
// of the class, which needs no privilege).
#pragma once

namespace velmora::platform {

struct ThreadScheduling {
    int policy = 0;
    int priority = 0;
};

// False when the system cannot tell.
bool ReadThreadScheduling(ThreadScheduling& scheduling);
bool IsRealTimeScheduling(const ThreadScheduling& scheduling);
// Moves the calling thread to the hold's real-time scheduling; false when the
// system refuses.
bool EnterRealTimeScheduling();
void RestoreThreadScheduling(const ThreadScheduling& scheduling);

// Once per thread before its first sleep of a hold: asks the system to wake
// it as early as it can.
void TightenWakeUps();

}  // namespace velmora::platform
