#include "procedures/PortRecovery.h"

#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "text/Tr.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

namespace {

// How soon a cleared RunFlag is seen while the port is gone.
constexpr int kStopCheckMs = 50;

// Sleeps for up to ms; false when the run was stopped meanwhile.
bool PauseWhileRunning(int ms) {
    for (int waited = 0; waited < ms; waited += kStopCheckMs) {
        if (RunFlag.load() == 0) return false;
        platform::SleepMs(kStopCheckMs);
    }
    return RunFlag.load() != 0;
}

std::string ReconnectedNotice(const std::string& portName) {
    return text::TrArgs("%1 串口已重新连接", {portName});
}

}  // namespace

bool AwaitPortBack(FormState& form, const std::string& portName,
                   const std::function<bool()>& reopen) {
    form.job.portOpen = 0;
    form.ui.Notice(text::TrArgs("%1 串口已断开，等待重新连接... ...", {portName}));
    form.observers.PortPresence(false);
    ShowIdle(form, kSlot, std::string(kTextInsertBoard) + kTextPortGone);
    while (PauseWhileRunning(kReopenIntervalMs)) {
        if (reopen()) {
            form.job.portOpen = 1;
            form.ui.Notice(ReconnectedNotice(portName));
            form.observers.PortPresence(true);
            ShowIdle(form, kSlot, kTextInsertBoard);
            return true;
        }
    }
    // Stopped with the device still away. The port stays the form's chosen
    // one, as after a pull between single writes: the next single write
    // reopens it once the device is back, or says it is still gone.
    form.job.portOpen = 1;
    return false;
}

bool ReopenLostPort(FormState& form, int comNumber, const std::string& portName,
                    const std::function<bool()>& reopen) {
    // Probed first: a reopen that fails would close the port, and an
    // automatic run started afterwards would no longer see a device that went
    // away and wait for it.
    if (platform::ProbeComPort(comNumber)) return false;
    if (!reopen()) return false;
    form.ui.Notice(ReconnectedNotice(portName));
    return true;
}

}  // namespace velmora
