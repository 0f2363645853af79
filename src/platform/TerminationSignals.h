// SIGINT and SIGTERM turned into an event, so that a program can end cleanly
// (remove its files, stop its threads) from its ordinary wait.
#pragma once

#include <cstdint>

#include "platform/ManualResetEvent.h"
#include "platform/SysError.h"

namespace velmora::platform {

// Installs the handlers (once) and returns the event they set. From then on
// SIGINT and SIGTERM no longer end the process by themselves. SIGPIPE is
// ignored as well: a write to a closed pipe fails with EPIPE instead.
const ManualResetEvent& WatchTerminationSignals();

// Has the system raise SIGTERM in this process when the process that started
// it ends, however it ends (Linux; on Windows a thread waits for the parent
// and sets the event; elsewhere nothing): a station whose supervisor was
// killed finishes the board in hand and lets go of its port instead of
// holding it for nobody. Installs the handlers above first.
void EndWithParent();

// Asks another process of this project to stop as SIGTERM does: SIGTERM on
// POSIX; on Windows, where a program without a window has no such message,
// the stop event that its WatchTerminationSignals waits for.
SysError AskProcessToStop(std::int64_t processId);

}  // namespace velmora::platform
