// Writing a logo into a display board by HART: opening the port, command 0,
// the twelve logo blocks and the display switch by command 199, the result
// banner, the single write and the automatic loop.
#pragma once

#include "write/BoardOutcome.h"
#include "write/FormState.h"

namespace velmora {

void OpenHartFromSettings(FormState& form);
int OpenHartFromSelection(FormState& form);
// Takes the COM and baud texts into the write job, then opens the selected port.
int OpenHartFromControls(FormState& form);
void ClassifyHartFailure(FormState& form);
int WriteLogoBlocksHart(FormState& form);
int WriteDisplaySwitchHart(FormState& form, int switchValue, bool countSuccess);
// One board, written once; its outcome is shown and recorded.
BoardOutcome WriteLogoOnceHart(FormState& form);
void AutoWriteHart(FormState& form);

// Before a single write: true when the port can carry it, that is its device
// has not gone away since it was opened, or it is back and the selected port
// has been reopened (ReopenLostPort). False while the device is missing.
bool HartPortReady(FormState& form);

}  // namespace velmora
