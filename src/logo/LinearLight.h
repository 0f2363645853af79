// sRGB to linear light and back, and the Rec. 709 luminance of a colour.
#pragma once

#include <cstdint>

namespace velmora::logo {

// The Rec. 709 luminance (0..1) in linear light of an sRGB colour.
float LuminanceOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Linear light (clamped to 0..1) encoded as the nearest 8-bit sRGB value.
int SrgbOfLinear(float linear);

}  // namespace velmora::logo
