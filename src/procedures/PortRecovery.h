// An automatic run outlives a pulled USB adapter: while the serial device is
// gone the loop waits here, and it reopens the same port by itself as soon as
// the device is back at its path.
#pragma once

#include <functional>
#include <string>

#include "write/FormState.h"

namespace velmora {

// What the grey banner says after its usual text while the port is gone.
inline constexpr const char* kTextPortGone = "（串口已断开）";

// Called by an automatic loop whose port has gone away. Tells the operator
// once (a notice and the grey banner), then tries reopen() every
// kReopenIntervalMs for as long as RunFlag is set. True when the port is open
// again (told as well); false when the run was stopped first.
bool AwaitPortBack(FormState& form, const std::string& portName,
                   const std::function<bool()>& reopen);

inline constexpr int kReopenIntervalMs = 500;

}  // namespace velmora
