// The MODBUS RTU CRC-16 (polynomial 0xA001 reflected, initial 0xFFFF, no
// final XOR), computed with the two standard 256-entry lookup tables of MODBUS
// RTU. On the wire its low-order byte comes first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::modbus {

// The two CRC bytes of the first length bytes, in wire order.
std::array<std::uint8_t, 2> ModbusCrc16(const std::uint8_t* bytes, std::size_t length);

// True when length is over 2 and the last two bytes are the CRC of the others
// in wire order.
bool CheckCrc(const std::uint8_t* frame, std::size_t length);

}  // namespace velmora::modbus
