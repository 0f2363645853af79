// Laying down MODBUS RTU requests: Read Holding/Input Registers (0x03, 0x04)
// and Write Multiple Registers (0x10), with their CRC. Multi-byte fields are
// big-endian; the CRC goes low-order byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::modbus {

// The request buffer: a request is at most this long.
inline constexpr std::size_t kModbusRequestSize = 246;
using ModbusRequestBuffer = std::array<std::uint8_t, kModbusRequestSize>;

// The most data bytes a write request can carry in the request buffer.
inline constexpr std::size_t kModbusMaxWriteBytes = kModbusRequestSize - 9;

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kReadInputRegisters = 0x04;
inline constexpr std::uint8_t kWriteSingleRegister = 0x06;
inline constexpr std::uint8_t kWriteMultipleRegisters = 0x10;

// An exception reply carries the request's function with this bit set, then
// the exception code.
inline constexpr std::uint8_t kExceptionFunctionBit = 0x80;
inline constexpr std::uint8_t kExceptionIllegalDataAddress = 0x02;

// Clears the buffer and lays down a read request for count registers from
// start. Returns its length, 8.
std::size_t BuildReadRequest(ModbusRequestBuffer& buffer, std::uint8_t slave, std::uint8_t function,
                             std::uint16_t start, std::uint16_t count);

// Clears the buffer and lays down a Write Multiple Registers request for
// byteLength / 2 registers from start: the byte count byteLength, then the
// data as given. Returns its length, byteLength / 2 * 2 + 9, or 0 when
// byteLength does not fit the buffer (over kModbusMaxWriteBytes). The system
// always passes an even length.
std::size_t BuildWriteRequest(ModbusRequestBuffer& buffer, std::uint8_t slave, std::uint16_t start,
                              const std::uint8_t* data, std::size_t byteLength);

}  // namespace velmora::modbus
