// How the MODBUS line is run, as config.ini keeps it (section MODBUS, keys
// REPLY_END and RTS_KEYING): the reply-end rule and who keys RTS. A missing
// key, or a value that names no mode, means the default (gap, hold).
#pragma once

#include <string>

#include "modbus/ModbusLineModes.h"

namespace velmora {

namespace modbus {
class CAsyncSerialPort;
}

modbus::ModbusLineModes ReadModbusLineModes(const std::string& configPath);

// Sets the port to the modes: the reply-end rule from its next request on,
// the RTS keying from its next opening.
void ApplyModbusLineModes(modbus::CAsyncSerialPort& port, const modbus::ModbusLineModes& modes);

// Stores the reply-end rule in config.ini; false when it cannot be written.
bool SaveReplyEndRule(const std::string& configPath, modbus::ReplyEndRule rule);

}  // namespace velmora
