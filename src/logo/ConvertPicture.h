// The conversion of a decoded picture into a 128 x 48 logo.
//
// Steps: rotation, then mirroring; scaling by area averaging in linear light
// with alpha (so no aliasing, and transparent pixels take the background);
// brightness as Rec. 709 luminance in linear light, encoded back to sRGB
// 0-255; then a dot where the brightness is below the threshold, with or
// without dithering; invert last.
#pragma once

#include "logo/ConvertOptions.h"
#include "logo/ConvertedLogo.h"
#include "logo/RgbaPicture.h"

namespace velmora::logo {

// An empty picture gives a logo of the background alone.
ConvertedLogo ConvertPicture(const RgbaPicture& picture, const ConvertOptions& options);

}  // namespace velmora::logo
