// The logo as it appears on the board, in a terminal: 24 lines of 128
// characters, each character two dots one above the other: "▀" the upper
// dot, "▄" the lower, "█" both, a space neither. Every line ends with "\n".
#pragma once

#include <string>

#include "write/LogoFrame.h"

namespace velmora::logo {

std::string HalfBlockArt(const LogoFrame& frame);

}  // namespace velmora::logo
