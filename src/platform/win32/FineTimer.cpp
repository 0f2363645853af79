#include "FineTimer.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <timeapi.h>

namespace velmora::platform {

void UseFineTimer() {
    // Left raised until the process ends; the system restores it then.
    static const bool raised = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)raised;
}

}  // namespace velmora::platform
