// What a conversion gives: the logo in the board's order, the same picture as
// a BMP file holds it, and the threshold that was used.
#pragma once

#include "write/LogoFrame.h"

namespace velmora::logo {

struct ConvertedLogo {
    LogoFrame frame{};  // as the loader makes it from the BMP of bits
    RawBits bits{};     // 48 rows of 16 bytes, top row first; bit 0 a dot (colour index 0, black)
    int threshold = 0;  // the threshold applied (Otsu's when the options asked for auto)
};

}  // namespace velmora::logo
