// How long a request occupies the line: the characters plus half a character
// of margin, so that RTS drops right after the last stop bit.
#pragma once

#include <cstddef>

#include "platform/SerialDevice.h"

namespace velmora::hart {

// The stop bits of a stop-bit code: 0 one, 2 two, any other one and a half.
platform::StopBits StopBitsOfCode(int stopBitsCode);

// (count + 0.5) characters in milliseconds; 0 for a baud rate that is not
// positive. A parity code other than 0 (none) counts a parity bit.
double LineTimeMs(std::size_t count, int baud, int dataBits, int stopBitsCode, int parityCode);

}  // namespace velmora::hart
