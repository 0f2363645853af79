#include "platform/TerminationSignals.h"

#include <windows.h>

#include <mutex>

namespace velmora::platform {

namespace {

ManualResetEvent* signalled = nullptr;

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (signalled) signalled->Set();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// Ctrl+C, Ctrl+Break and the console window being closed stand for SIGINT
// and SIGTERM. A closed console gives the process a few seconds only.
const ManualResetEvent& WatchTerminationSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        signalled = new ManualResetEvent;  // lives as long as the process
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    });
    return *signalled;
}

void EndWithParent() {
    WatchTerminationSignals();
}

}  // namespace velmora::platform
