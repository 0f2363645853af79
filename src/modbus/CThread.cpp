/*
 * Runs a derived class's Run() on one platform thread at a time and reports a failed start through
 * the message-box hook.
 */
#include "modbus/CThread.h"

#include "platform/SysError.h"

namespace velmora::modbus {

bool CThread::Start() {
    // A thread that has finished but was not joined still counts as held, so WaitForEnd must come
    // before a second Start.
    if (thread_.Started()) {
        ShowMessageBox("Thread already running - you  can't call start once!");
        return false;
    }
    const bool started = thread_.Start([this] {
        try {
            Run();
        } catch (...) {
            // The thread ends quietly, as its entry routine returns 0.
        }
    });
    if (!started)
        ShowMessageBox(platform::SysError::Of(platform::Cause::kNoResources, "thread").Text());
    return started;
}

bool CThread::WaitForEnd(int timeoutMs) {
    return thread_.Join(timeoutMs);
}

bool CThread::RaiseToHighestPriority() {
    return platform::RaiseCurrentThreadPriority();
}

void CThread::ShowMessageBox(const std::string& text) const {
    if (messageBoxHook_) messageBoxHook_(text);
}

}  // namespace velmora::modbus
