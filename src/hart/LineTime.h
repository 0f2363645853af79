// How long a request occupies the line: the characters plus half a character
// of margin, so that RTS drops right after the last stop bit.
#pragma once

#include <cstddef>

namespace velmora::hart {

// Bits per character: start bit, data bits, a parity bit unless the parity
// code is 0 (none), and the stop bits of the code (0: one, 1: one and a half,
// 2: two, any other: one and a half).
double BitsPerCharacter(int dataBits, int stopBitsCode, int parityCode);

// (count + 0.5) characters in milliseconds; 0 for a baud rate that is not
// positive.
double LineTimeMs(std::size_t count, int baud, int dataBits, int stopBitsCode, int parityCode);

}  // namespace velmora::hart
