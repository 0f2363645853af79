// Child processes are not offered on Windows (see ChildProcess.h): every
// start fails, and there is never a child to read from or wait for.
#include "platform/ChildProcess.h"

#include <windows.h>

namespace velmora::platform {

ChildProcess::~ChildProcess() = default;

SysError ChildProcess::Start(const std::string&, const std::vector<std::string>&, ChildErrors) {
    return SysError{ERROR_NOT_SUPPORTED, "CreateProcess"};
}

SysError ChildProcess::WriteInput(const std::string&) {
    return SysError{ERROR_NOT_SUPPORTED, "WriteFile"};
}

void ChildProcess::CloseInput() {}

bool ChildProcess::ReadLine(std::string&, int) {
    return false;
}

bool ChildProcess::OutputEnded() const {
    return true;
}

std::string ChildProcess::ReadErrors(int) {
    return {};
}

void ChildProcess::Signal(ChildSignal) {}

bool ChildProcess::Wait(int, int&) {
    return true;
}

bool ChildProcess::WaitForOutput(const std::vector<ChildProcess*>&, const ManualResetEvent& stop,
                                 int timeoutMs) {
    stop.Wait(timeoutMs);
    return false;
}

}  // namespace velmora::platform
