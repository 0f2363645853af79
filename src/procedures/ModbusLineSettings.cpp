/*
 * Carries the line modes from config.ini to a serial port, and a chosen reply-end rule back into
 * the file.
 */
#include "procedures/ModbusLineSettings.h"

#include "modbus/CAsyncSerialPort.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {

modbus::ModbusLineModes ReadModbusLineModes(const std::string& configPath) {
    modbus::ModbusLineModes modes;
    const std::string replyEnd = ReadConfigValue(kSectionModbus, kKeyReplyEnd, configPath);
    const std::string keying = ReadConfigValue(kSectionModbus, kKeyRtsKeying, configPath);
    // modes still holds its defaults here, so a name that matches no mode falls back to them and
    // the read cannot fail.
    modes.replyEnd = modbus::ReplyEndRuleNamed(replyEnd).value_or(modes.replyEnd);
    modes.rtsKeying = modbus::RtsKeyingNamed(keying).value_or(modes.rtsKeying);
    return modes;
}

void ApplyModbusLineModes(modbus::CAsyncSerialPort& port, const modbus::ModbusLineModes& modes) {
    port.replyEnd = modes.replyEnd;
    port.rtsKeying = modes.rtsKeying;
}

// Stored by name, under the key that ReadModbusLineModes reads.
bool SaveReplyEndRule(const std::string& configPath, modbus::ReplyEndRule rule) {
    return WriteConfigValue(kSectionModbus, kKeyReplyEnd, configPath, modbus::NameOf(rule));
}

}  // namespace velmora
