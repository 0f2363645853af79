// The write commands of the main form and the workers they start.
#pragma once

#include <string>

#include "text/Tr.h"
#include "write/FormState.h"

namespace velmora {

// Refusals of a write command that the gang window shares.
inline constexpr const char* kTextChoosePort = N_("请选择串口！");
inline constexpr const char* kTextChooseBitmap = N_("错误: 请选择位图文件!");

// A run that may write one logo only (FormState::requiredLogoSha256) refuses
// any other with this text.
inline constexpr const char* kTextNotTheRequiredLogo =
    N_("错误: 位图文件已被更改，与显示的位图不同!");

// Whether frame is the logo the run may write: always, unless the run requires
// one (FormState::requiredLogoSha256).
bool IsRequiredLogo(const FormState& form, const LogoFrame& frame);

// "单次写入": checks its preconditions in order (each refusal shown in its
// message box, changing nothing), hides the legend and starts the
// single-write worker; does not wait for the write. Returns the refusal's
// text, empty when the write started.
std::string SingleWriteCommand(FormState& form);

// "自动写入": checks its preconditions, disables the controls, shows
// "准备写入... ...", hides the legend and starts the protocol's automatic loop.
// Returns the refusal's text, empty when the run started.
std::string AutoWriteCommand(FormState& form);

// "停止": clears RunFlag and waits for the automatic worker while still
// carrying out its updates (AwaitWriter).
void StopCommand(FormState& form);

// Waits for the automatic worker's StopEvent with the form's event pump,
// whatever else arrives meanwhile. Then enables the controls.
void AwaitWriter(FormState& form, int slot);

// The form is going away: stops the automatic worker and waits, with the
// pump, for it and for a single-write worker that may still be running; only
// then enables the controls.
void StopWritersForDestroy(FormState& form);

// The single-write worker's body.
int RunSingleWrite(FormState& form);

// True while a single-write or automatic worker runs.
bool AnyWriterRunning();

}  // namespace velmora
