/*
 * Lays complete RTU request frames into a caller's buffer. Both builders write the six-byte header
 * first and the CRC last, since the CRC covers everything before it.
 */
#include "modbus/ModbusRequest.h"

#include <cstring>

#include "modbus/ModbusCrc16.h"

namespace velmora::modbus {

namespace {

void PutHeader(ModbusRequestBuffer& buffer, std::uint8_t slave, std::uint8_t function,
               std::uint16_t start, std::uint16_t count) {
    buffer.fill(0);
    buffer[0] = slave;
    buffer[1] = function;
    buffer[2] = static_cast<std::uint8_t>(start >> 8);
    buffer[3] = static_cast<std::uint8_t>(start);
    buffer[4] = static_cast<std::uint8_t>(count >> 8);
    buffer[5] = static_cast<std::uint8_t>(count);
}

// Needs covered + 2 bytes of room; the longest write has covered = 243, so its CRC ends at index
// 244 of 246.
void PutCrc(ModbusRequestBuffer& buffer, std::size_t covered) {
    const auto crc = ModbusCrc16(buffer.data(), covered);
    buffer[covered] = crc[0];
    buffer[covered + 1] = crc[1];
}

}  // namespace

std::size_t BuildReadRequest(ModbusRequestBuffer& buffer, std::uint8_t slave, std::uint8_t function,
                             std::uint16_t start, std::uint16_t count) {
    PutHeader(buffer, slave, function, start, count);
    PutCrc(buffer, 6);
    return 8;
}

std::size_t BuildWriteRequest(ModbusRequestBuffer& buffer, std::uint8_t slave, std::uint16_t start,
                              const std::uint8_t* data, std::size_t byteLength) {
    // Checked before the copy, which would otherwise run past the buffer. 0 cannot be mistaken for
    // a length, as even an empty write takes 9 bytes.
    if (byteLength > kModbusMaxWriteBytes) return 0;
    const std::size_t registers = byteLength / 2;
    PutHeader(buffer, slave, kWriteMultipleRegisters, start, static_cast<std::uint16_t>(registers));
    buffer[6] = static_cast<std::uint8_t>(byteLength);
    if (byteLength > 0) std::memcpy(buffer.data() + 7, data, byteLength);
    // With an odd length the CRC covers (and overwrites) the last data byte.
    PutCrc(buffer, 2 * registers + 7);
    // Four data bytes make 2 registers: CRC at indexes 11 and 12, length 13.
    return 2 * registers + 9;
}

}  // namespace velmora::modbus
