#include "platform/TerminationSignals.h"

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <mutex>

#include "StopEvent.h"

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

DWORD WINAPI SetWhenSignalled(void* handle) {
    ::WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
    signalled->Set();
    return 0;
}

// A thread for the life of the process that sets the event once handle is
// signalled (a stop event set, a process ended).
void WatchHandle(HANDLE handle) {
    const HANDLE thread = ::CreateThread(nullptr, 64 * 1024, SetWhenSignalled, handle,
                                         STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr)
        signalled->Set();  // nothing would tell of the stop: stop now rather than never
    else
        ::CloseHandle(thread);
}

// The process that started this one, while it runs: null when it has ended
// (its id may then already name another process, started after this one).
HANDLE OpenParent() {
    const DWORD self = ::GetCurrentProcessId();
    DWORD parentId = 0;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parentId = entry.th32ParentProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    if (parentId == 0) return nullptr;
    const HANDLE parent =
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parentId);
    if (parent == nullptr) return nullptr;
    FILETIME parentStart, ownStart, exit, kernel, user;
    if (!::GetProcessTimes(parent, &parentStart, &exit, &kernel, &user) ||
        !::GetProcessTimes(::GetCurrentProcess(), &ownStart, &exit, &kernel, &user) ||
        ::CompareFileTime(&parentStart, &ownStart) > 0) {
        ::CloseHandle(parent);
        return nullptr;
    }
    return parent;
}

}  // namespace

// Ctrl+C, Ctrl+Break and the console window being closed stand for SIGINT
// and SIGTERM, and so does this process's stop event being set by another
// (AskProcessToStop). A closed console gives the process a few seconds only.
const ManualResetEvent& WatchTerminationSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        signalled = new ManualResetEvent;  // lives as long as the process
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
        // Made here unless the process that started this one made it first.
        const HANDLE stop =
            ::CreateEventW(nullptr, TRUE, FALSE, StopEventName(::GetCurrentProcessId()).c_str());
        if (stop != nullptr) WatchHandle(stop);
    });
    return *signalled;
}

void EndWithParent() {
    static std::once_flag once;
    std::call_once(once, [] {
        WatchTerminationSignals();
        const HANDLE parent = OpenParent();
        if (parent == nullptr)
            signalled->Set();  // already gone
        else
            WatchHandle(parent);
    });
}

SysError AskProcessToStop(std::int64_t processId) {
    const HANDLE stop = ::OpenEventW(EVENT_MODIFY_STATE, FALSE,
                                     StopEventName(static_cast<DWORD>(processId)).c_str());
    if (stop == nullptr) return SysError::Last("OpenEvent");
    const bool set = ::SetEvent(stop) != FALSE;
    const SysError error = set ? SysError{} : SysError::Last("SetEvent");
    ::CloseHandle(stop);
    return error;
}

}  // namespace velmora::platform
