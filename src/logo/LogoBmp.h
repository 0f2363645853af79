// The logo as a BMP file in the form the logo loader reads natively, and the
// way back from a 1-bit BMP to the picture it shows on the board.
#pragma once

#include <cstdint>
#include <vector>

#include "logo/RgbaPicture.h"
#include "write/BmpReader.h"
#include "write/LogoFrame.h"

namespace velmora::logo {

// 128 x 48, 1 bit per pixel, rows bottom-up, a 40-byte information header and
// a two-entry colour table: index 0 black (a dot), index 1 white. 830 bytes.
std::vector<std::uint8_t> LogoBmpBytes(const RawBits& bits);

// A 1-bit BMP as the board shows it: colour index 0 black, index 1 white,
// whatever its colour table says (the loader does not look at the table
// either). Empty for a picture of another depth.
RgbaPicture MonoBmpPicture(const BmpPicture& bmp);

}  // namespace velmora::logo
