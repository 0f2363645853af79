// Writing a logo into a display board by MODBUS: opening the port, the
// identification, the twelve logo blocks, the display switch, the result
// banner, the single write and the automatic loop.
#pragma once

#include "write/FormState.h"

namespace velmora {

bool OpenModbusPort(FormState& form, int baud, int portNumber);
void OpenModbusFromSettings(FormState& form);
bool OpenModbusFromControls(FormState& form);
bool IdentifyBoard(FormState& form);
bool WriteLogoBlocks(FormState& form);
bool WriteDisplaySwitch(FormState& form, int value, bool countSuccess, bool identifyFirst);
int ReportModbusResult(FormState& form, bool enableStop);
int ModbusSingleWrite(FormState& form);
void ModbusAutoLoop(FormState& form);

}  // namespace velmora
