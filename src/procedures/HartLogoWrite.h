// Writing a logo into a display board by HART: opening the port, command 0,
// the twelve logo blocks and the display switch by command 199, the result
// banner, the single write and the automatic loop.
#pragma once

#include "write/FormState.h"

namespace velmora {

void OpenHartFromSettings(FormState& form);
int OpenHartFromSelection(FormState& form);
// Takes the COM and baud texts into the write job, then opens the selected port.
int OpenHartFromControls(FormState& form);
void ClassifyHartFailure(FormState& form);
int WriteLogoBlocksHart(FormState& form);
int WriteDisplaySwitchHart(FormState& form, int switchValue, bool countSuccess);
int ReportHartResult(FormState& form, bool enableStop);
int WriteLogoOnceHart(FormState& form);
void AutoWriteHart(FormState& form);

}  // namespace velmora
