// Writes outlive a pulled USB adapter. An automatic run waits here while the
// serial device is gone and reopens the same port by itself as soon as the
// device is back at its path; a single write reopens it first when it is
// back, or is refused while it is not.
#pragma once

#include <functional>
#include <string>

#include "text/Tr.h"
#include "write/FormState.h"

namespace velmora {

// What the grey banner says after its usual text while the port is gone.
inline constexpr const char* kTextPortGone = N_("（串口已断开）");

// Called by an automatic loop whose port has gone away. Tells the operator
// once (a notice and the grey banner), then tries reopen() every
// kReopenIntervalMs for as long as RunFlag is set. True when the port is open
// again (told as well); false when the run was stopped first.
bool AwaitPortBack(FormState& form, const std::string& portName,
                   const std::function<bool()>& reopen);

inline constexpr int kReopenIntervalMs = 500;

// What a single write says when its port's device has gone and is not back.
inline constexpr const char* kTextPortLostRetry = N_("串口已断开，请检查串口连接后重试!");

// Called before a single write (on the user-interface thread) when the port's
// device has gone since the port was opened. When the device is back at its
// path (COM number comNumber can be opened), reopens the port with reopen()
// and tells the operator's log; true when the port is open again. While the
// device is missing, the port is left as it is and the answer is false.
bool ReopenLostPort(FormState& form, int comNumber, const std::string& portName,
                    const std::function<bool()>& reopen);

}  // namespace velmora
