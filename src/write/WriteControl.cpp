#include "write/WriteControl.h"

#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"
#include "write/FormState.h"
#include "write/StatusPanel.h"

namespace velmora {

std::atomic<std::int32_t> WriteResult{kResultNone};
std::atomic<std::int32_t> RunFlag{0};
std::atomic<platform::Thread*> WriteThreadHandle{nullptr};

platform::ManualResetEvent& StopEvent(int /*slot: there is only slot 0*/) {
    static platform::ManualResetEvent event;
    return event;
}

void EnableControls(FormState& form, bool enable) {
    static constexpr ControlId kInputs[] = {
        kComBox,      kAutoWriteButton,   kAddressEdit,        kBaudBox,
        kProtocolBox, kSingleWriteButton, kChooseBitmapButton, kDisplaySwitchBox,
        kPathEdit,
    };
    // Each control is set once, to its final state: a control that stays off
    // never flickers on in between.
    const bool hart = form.job.protocol == kProtocolHart;
    const bool profibus = form.job.protocol == kProtocolProfibusPa;
    for (ControlId id : kInputs) {
        bool on = enable;
        if (id == kBaudBox && (hart || profibus)) on = false;
        if (id == kAddressEdit && hart) on = false;
        // A production job's settings stay as the job has them.
        if (form.settingsLocked && id != kComBox && id != kAutoWriteButton &&
            id != kSingleWriteButton)
            on = false;
        form.ui.SetEnabled(id, on);
    }
    if (enable) form.ui.SetEnabled(kStopButton, false);
}

void FinishAutomaticWorker(FormState& form, bool endedOnItsOwn) {
    // The handle goes before the event is set: a wait that has seen the event
    // (and reset it) must never find the handle still set, or the next wait
    // would block on an event that nobody sets again.
    WriteThreadHandle.store(nullptr);
    StopEvent(kSlot).Set();
    if (endedOnItsOwn) EnableControls(form, true);
}

}  // namespace velmora
