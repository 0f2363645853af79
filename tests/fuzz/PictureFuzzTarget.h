// The fuzz entry of picture import: decoding with Qt and the conversion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// Two bytes choose the conversion options (scaling, dithering, rotation,
// mirrors, invert, background; the threshold or auto), the rest is a picture
// file of any format. A decoded picture is converted, and its logo and BMP
// must agree with what the loader makes of them.
void FuzzPictureDecode(const std::uint8_t* data, std::size_t size);

}  // namespace velmora::fuzz
