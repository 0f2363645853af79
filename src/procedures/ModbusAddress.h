// The MODBUS device address as the operator types it into the address edit
// (and gives it to velmora-cli).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/Tr.h"

namespace velmora {

// The addresses that one board answers to. 0 is the broadcast, which every
// board on a shared line takes and none answers; 248 to 255 are reserved.
inline constexpr int kModbusAddressMin = 1;
inline constexpr int kModbusAddressMax = 247;

// The text as a device address: a whole number from 1 to 247, digits only (no
// sign, no blanks); anything else gives nothing.
std::optional<std::uint8_t> ParseModbusAddress(std::string_view text);

// What a write command says when the address edit holds anything else.
inline constexpr const char* kTextBadAddress = N_("错误: 地址必须是1到247之间的整数!");

}  // namespace velmora
