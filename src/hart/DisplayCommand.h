// Command 199, the display boards' own command: its request data begins with
// two fixed bytes that say what it does, a logo block or the display switch.
//   logo block:     0x04 0x17, offset high, offset low, 64 bytes of the logo
//   display switch: 0x01 0x44 0x00, value (0 off, 1 on)
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::hart {

inline constexpr std::uint8_t kCommandDisplay = 199;

inline constexpr std::uint8_t kLogoBlockLead[2] = {0x04, 0x17};
inline constexpr std::uint8_t kDisplaySwitchLead[2] = {0x01, 0x44};
// A logo block request: the two lead bytes, the offset, then the block.
inline constexpr std::size_t kLogoBlockHeaderBytes = 4;

}  // namespace velmora::hart
