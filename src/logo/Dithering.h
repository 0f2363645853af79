// From brightness to dots, with or without dithering.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "logo/ConvertOptions.h"

namespace velmora::logo {

// The 8 x 8 ordered (Bayer) matrix, values 0..63.
extern const std::uint8_t kBayer8[8][8];

// Brightness 0..255 of width x height pixels, rows top first, in; true where
// a dot is, out. Without dithering a dot is where the brightness is below
// threshold; error diffusion spreads each pixel's difference from black or
// white onto its neighbours; Bayer compares with the matrix, shifted by the
// threshold's distance from 128.
std::vector<bool> DotsOf(std::span<const std::uint8_t> brightness, int width, int height,
                         int threshold, Dither dither);

}  // namespace velmora::logo
