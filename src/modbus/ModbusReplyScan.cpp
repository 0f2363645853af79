#include "modbus/ModbusReplyScan.h"

#include <cstring>

#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"

namespace velmora::modbus {

int ScanReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request,
              ModbusReplyData& replyData, std::uint8_t& receivedLength) {
    const std::uint8_t slave = request[0];
    const std::uint8_t function = request[1];
    for (std::size_t p = 0; p < count; ++p) {
        const std::size_t remaining = count - p;
        if (remaining < 5) return kModbusNoFrame;
        const std::uint8_t* frame = chunk + p;
        if (frame[0] != slave) continue;

        if (frame[1] == (function | kExceptionFunctionBit)) {
            if (!CheckCrc(frame, 5)) continue;
            // An exception reply is a refusal whatever its code.
            return frame[2] == 0 ? kModbusExceptionCodeZero : frame[2];
        }
        if (frame[1] != function) continue;

        if (function == kReadHoldingRegisters || function == kReadInputRegisters) {
            const std::size_t q = static_cast<std::size_t>(request[4]) << 8 | request[5];
            // The length as one byte holds it; a longer read cannot be told apart.
            const std::size_t length = (2 * q + 5) % 256;
            if (remaining < length) return kModbusNoFrame;
            // A frame whose data would not fit the reply area is never accepted.
            if (2 * q > replyData.size()) continue;
            if (!CheckCrc(frame, length)) continue;
            receivedLength = static_cast<std::uint8_t>(2 * q);
            std::memcpy(replyData.data(), frame + 3, 2 * q);
            return kModbusOk;
        }
        if (function == kWriteSingleRegister || function == kWriteMultipleRegisters) {
            if (remaining < 8) return kModbusNoFrame;
            if (std::memcmp(frame + 2, request + 2, 4) == 0 && CheckCrc(frame, 8)) return kModbusOk;
            continue;
        }
    }
    return kModbusNoFrame;
}

}  // namespace velmora::modbus
