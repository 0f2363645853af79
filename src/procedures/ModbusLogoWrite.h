// Writing a logo into a display board by MODBUS: opening the port, the
// identification, the twelve logo blocks, the display switch, the result
// banner, the single write and the automatic loop.
#pragma once

#include "write/BoardOutcome.h"
#include "write/FormState.h"

namespace velmora {

bool OpenModbusPort(FormState& form, int baud, int portNumber);
void OpenModbusFromSettings(FormState& form);
bool OpenModbusFromControls(FormState& form);
bool IdentifyBoard(FormState& form);
bool WriteLogoBlocks(FormState& form);
bool WriteDisplaySwitch(FormState& form, int value, bool countSuccess, bool identifyFirst);
// One board, written once; its outcome is shown and recorded.
BoardOutcome ModbusSingleWrite(FormState& form);
void ModbusAutoLoop(FormState& form);

// Before a single write: true when the port can carry it, that is its device
// has not gone away since it was opened, or it is back and the port has been
// reopened (ReopenLostPort). False while the device is missing.
bool ModbusPortReady(FormState& form);

}  // namespace velmora
