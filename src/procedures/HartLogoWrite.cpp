/*
 * Writes a logo and the display switch to HART boards, once on request or in a loop that waits for
 * board after board. A write identifies the board with command 0, sends the logo in blocks if the
 * job has a picture, then sends the switch, all through SendDisplayCommand. A failed command
 * leaves its reason in the shared WriteResult, which must be reset before each board because
 * success never clears it. BoardWriteRecord and ReportBoardOutcome turn that value into the banner
 * and the row, while RunFlag keeps the loop going.
 */
#include "procedures/HartLogoWrite.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "hart/DisplayCommand.h"
#include "hart/tagHartComm.h"
#include "platform/Clock.h"
#include "procedures/BoardWriteRecord.h"
#include "procedures/PortRecovery.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"
#include "text/Tr.h"
#include "write/ComName.h"
#include "write/PortOpenFailure.h"
#include "write/StatusPanel.h"
#include "write/WriteControl.h"

namespace velmora {

using hart::kCommandDisplay;
using hart::tagHartComm;

namespace {

constexpr const char* kHartTextOpenFailed = N_("打开串口失败！当前串口不存在或被其他程序占用！");
constexpr const char* kTextRevisionError = N_("HART版本错误：不是HART5或HART7版本。");

constexpr std::uint8_t kCommandIdentity = 0;

constexpr int kHartPauseAfterBlocksMs = 50;
constexpr int kHartPauseAfterSwitchMs = 30;
constexpr int kPauseAfterEmptyPollMs = 100;

tagHartComm& Hart(FormState& form) {
    return form.hartPort;
}

void ReportOpenFailure(FormState& form, int comNumber) {
    ReportPortOpenFailure(form, comNumber, Hart(form).OpenError(), kHartTextOpenFailed);
    form.ui.ComboClearSelection(kComBox);
    form.job.portOpen = 0;
}

// Command 0 with the attempts as they stand; the reply is stored on success.
bool Identify(FormState& form) {
    tagHartComm& hart = Hart(form);
    if (!hart.SendCommand(kCommandIdentity)) return false;
    hart.StoreReply(kCommandIdentity);
    return true;
}

// The automatic loop's presence poll: one attempt, then 3 for what follows.
bool PollPresence(FormState& form) {
    tagHartComm& hart = Hart(form);
    hart.SetAttempts(1);
    const bool answered = Identify(form);
    hart.SetAttempts(3);
    return answered;
}

bool SendDisplayCommand(FormState& form, const std::uint8_t* data, std::size_t length) {
    tagHartComm& hart = Hart(form);
    hart.SetRequestData(std::span<const std::uint8_t>(data, length));
    if (!hart.SendCommand(kCommandDisplay)) {
        // Reads the response code of the command just sent, so it must run before another command
        // replaces it.
        ClassifyHartFailure(form);
        return false;
    }
    hart.StoreReply(kCommandDisplay);
    return true;
}

}  // namespace

void OpenHartFromSettings(FormState& form) {
    Hart(form).Close();
    const int n = ComNumberOf(ReadConfigValue(kSectionComm, kKeyPort, form.configPath));
    // A saved port that is not in the list is left closed without a failure being reported.
    if (!form.ui.ComboSelectByData(kComBox, n)) {
        form.job.portOpen = 0;
        return;
    }
    if (Hart(form).Open("COM" + std::to_string(n))) {
        form.observers.PortOpened(nullptr);
        form.job.portOpen = 1;
    } else {
        ReportOpenFailure(form, n);
    }
}

int OpenHartFromControls(FormState& form) {
    form.job.portText = form.ui.Text(kComBox);
    form.job.baudText = form.ui.Text(kBaudBox);
    // Cleared before the attempt, so the flag does not claim an open port while the new one is
    // being opened.
    form.job.portOpen = 0;
    return OpenHartFromSelection(form);
}

int OpenHartFromSelection(FormState& form) {
    const int n = ComNumberOf(form.ui.Text(kComBox));
    if (Hart(form).Open("COM" + std::to_string(n))) {
        form.observers.PortOpened(nullptr);
        form.job.portOpen = 1;
        return 1;
    }
    ReportOpenFailure(form, n);
    return 0;
}

void ClassifyHartFailure(FormState& form) {
    const std::uint8_t r = Hart(form).ReplyResponseCode();
    // Bit 7 marks a communication error and bit 1 a buffer overflow, and both must be set: 0x82
    // and 0x8A match, while 0x80 alone ends as a plain failed request. The codes 64 and 7 have bit
    // 7 clear and can't be caught here.
    if ((r & 0x82) == 0x82)
        WriteResult.store(kResultCommOverflow);
    else if (r == 64)
        WriteResult.store(kResultNotSupported);
    else if (r == 7)
        WriteResult.store(kResultWriteProtected);
    else
        WriteResult.store(kResultRequestFailed);
}

int WriteLogoBlocksHart(FormState& form) {
    bool ok = true;
    std::uint8_t request[hart::kLogoBlockHeaderBytes + kLogoBlockBytes];
    // The first block that fails ends the loop, so the reason it left in WriteResult is not
    // overwritten by a later one.
    for (int i = 0; i < kLogoBlocks && ok; ++i) {
        StepProgress(form);
        const int offset = i * static_cast<int>(kLogoBlockBytes);
        request[0] = hart::kLogoBlockLead[0];
        request[1] = hart::kLogoBlockLead[1];
        // The offset goes high byte first: 0x0140 would be sent as 0x01, 0x40.
        request[2] = static_cast<std::uint8_t>(offset >> 8);
        request[3] = static_cast<std::uint8_t>(offset & 0xFF);
        // The logo must hold kLogoBlocks times kLogoBlockBytes bytes, as the copy does not check
        // its length.
        std::copy_n(form.job.logo.begin() + offset, kLogoBlockBytes,
                    request + hart::kLogoBlockHeaderBytes);
        ok = SendDisplayCommand(form, request, sizeof request);
    }
    // A picture write is counted here, once all blocks are through. Its callers therefore pass
    // false for countSuccess to the switch command that follows, or the board would count twice.
    if (ok) CountSuccess(form);
    platform::SleepMs(kHartPauseAfterBlocksMs);
    return ok ? 1 : 0;
}

int WriteDisplaySwitchHart(FormState& form, int switchValue, bool countSuccess) {
    const std::uint8_t request[4] = {hart::kDisplaySwitchLead[0], hart::kDisplaySwitchLead[1], 0x00,
                                     static_cast<std::uint8_t>(switchValue)};
    const bool ok = SendDisplayCommand(form, request, sizeof request);
    StepProgress(form);
    if (ok && countSuccess) CountSuccess(form);
    platform::SleepMs(kHartPauseAfterSwitchMs);
    ResetProgress(form);
    return ok ? 1 : 0;
}

BoardOutcome WriteLogoOnceHart(FormState& form) {
    // Declared first so that it is destroyed last, after the banner is shown on either way out.
    BoardWriteRecord record(form);
    ShowWriting(form, kSlot, kTextWriting);
    WriteResult.store(kResultNone);
    if (!Identify(form)) {
        // No board answered: WriteResult stays 0, the outcome has a code of
        // its own.
        const int portNumber = form.ui.ComboSelectedData(kComBox).value_or(0) & 0xFF;
        // Before the prompt, which would otherwise add the operator's reading time to the board's
        // duration.
        record.StopClock();
        form.ui.ShowFailurePrompt(form.job.protocol, portNumber, false);
        ShowOutcome(form, kSlot, BoardOutcome::kNoAnswer, false);
        record.End(BoardOutcome::kNoAnswer);
        return BoardOutcome::kNoAnswer;
    }
    bool ok = true;
    if (form.job.WritesPicture()) ok = WriteLogoBlocksHart(form) == 1;
    if (ok) {
        // After a picture the display is switched on whatever the job's switch says; without one,
        // the switch setting is itself the write and is counted.
        ok = (form.job.WritesPicture()
                  ? WriteDisplaySwitchHart(form, 1, false)
                  : WriteDisplaySwitchHart(form, form.job.displaySwitch, true)) == 1;
    }
    return ReportBoardOutcome(form, record, false);
}

void AutoWriteHart(FormState& form) {
    // RunFlag was set by the command that started the run, before "停止" could
    // be pressed: a stop that comes before the loop runs is not lost.
    SetProgressRange(form, form.job.ProgressMaximum());
    ShowIdle(form, kSlot, kTextInsertBoard);
    bool endedOnItsOwn = false;
    while (RunFlag.load() != 0) {
        if (!PollPresence(form)) {
            // No answer can mean an empty fixture or a lost port. Only the second waits for the
            // port to return, and the loop then tests RunFlag again before polling.
            if (Hart(form).DeviceGone()) {
                const std::string name = Hart(form).Name();
                AwaitPortBack(form, name, [&form, name] { return Hart(form).Open(name) == 1; });
                continue;
            }
            ShowIdle(form, kSlot, kTextInsertBoard);
            platform::SleepMs(kPauseAfterEmptyPollMs);
            continue;
        }
        const std::uint8_t revision = Hart(form).IdentityRevision();
        if (revision != 5 && revision != 7) {
            form.ui.MessageBox(BoxKind::Application, kTextRevisionError);
            if (form.keepGoing) {
                form.observers.AwaitingRemoval();
                // Polls until the board stops answering or the run is stopped, so the same board
                // does not bring up the message again.
                while (RunFlag.load() != 0 && PollPresence(form)) {
                }
                continue;
            }
            ShowRunStopped(form, kSlot);
            endedOnItsOwn = true;
            break;
        }
        // Stop stays disabled while a board is being written; ReportBoardOutcome enables it again.
        form.ui.SetEnabled(kStopButton, false);
        WriteResult.store(kResultNone);
        bool endsRun = false;
        {
            // The record is declared after the lock and so destroyed before it: the observers get
            // the row while writeLock is still held.
            std::lock_guard lock(form.job.writeLock);
            BoardWriteRecord record(form);
            ShowWriting(form, kSlot, kTextWriting);
            form.ui.SetWaitCursor(true);
            if (form.job.WritesPicture()) WriteLogoBlocksHart(form);
            // Tested instead of the return value, so that it also holds when no picture was sent.
            // A failed block skips the switch command.
            if (WriteResult.load() == kResultNone) {
                if (form.job.WritesPicture())
                    WriteDisplaySwitchHart(form, 1, false);
                else
                    WriteDisplaySwitchHart(form, form.job.displaySwitch, true);
            }
            endsRun = FactsOf(ReportBoardOutcome(form, record, true)).endsRun;
            form.ui.SetWaitCursor(false);
        }
        // The bar goes back with the result shown: a board that failed early
        // leaves no part of a write standing while it waits for its removal.
        ResetProgress(form);
        if (endsRun && form.keepGoing) {
            // The failed board stays red until it is taken away; it is never
            // written again unless it is put back.
            form.ui.ShowFailurePrompt(form.job.protocol, ComNumberOf(Hart(form).Name()), true);
            form.observers.AwaitingRemoval();
            // Cleared so that the failed board is waited out below like a good one and the loop
            // goes on.
            endsRun = false;
        }
        if (!endsRun) {
            // Without this wait the next poll would find the same board and write it again.
            while (RunFlag.load() != 0 && PollPresence(form)) {
            }
        }
        if (endsRun) {
            endedOnItsOwn = true;
            break;
        }
    }
    // Tells a run that ended through a failure or a wrong revision from one ended by clearing
    // RunFlag.
    FinishAutomaticWorker(form, endedOnItsOwn);
}

bool HartPortReady(FormState& form) {
    tagHartComm& hart = Hart(form);
    // An open port whose device has gone does not count as ready and is reopened from the COM
    // box's number.
    if (hart.IsOpen() && !hart.DeviceGone()) return true;
    const int n = ComNumberOf(form.ui.Text(kComBox));
    const std::string name = "COM" + std::to_string(n);
    return ReopenLostPort(form, n, name, [&hart, name] { return hart.Open(name) == 1; });
}

}  // namespace velmora
