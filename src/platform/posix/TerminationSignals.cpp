#include "platform/TerminationSignals.h"

#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <mutex>

namespace velmora::platform {

namespace {

ManualResetEvent* signalled = nullptr;

// Only async-signal-safe work here: Set() is one write() to an eventfd.
void OnTerminationSignal(int) {
    if (signalled) signalled->Set();
}

}  // namespace

const ManualResetEvent& WatchTerminationSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        signalled = new ManualResetEvent;  // lives as long as the process
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    });
    return *signalled;
}

void EndWithParent() {
    WatchTerminationSignals();
#ifdef __linux__
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended between the two reads would never send it.
    if (::getppid() != parent) ::raise(SIGTERM);
#endif
}

SysError AskProcessToStop(std::int64_t processId) {
    if (::kill(static_cast<pid_t>(processId), SIGTERM) != 0) return SysError::FromErrno("kill");
    return {};
}

}  // namespace velmora::platform
