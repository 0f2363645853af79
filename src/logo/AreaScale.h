// Scaling by area averaging: each pixel of the result is the average of the
// part of the picture it covers, for enlarging and reducing alike.
#pragma once

#include "logo/LightPlane.h"

namespace velmora::logo {

// Where a picture lands in the logo: scaled to width x height and its top left
// corner put at (left, top), which may lie outside the logo (cropping).
struct Placement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The logo-sized (128 x 48) plane of the picture scaled and placed; pixels
// outside the picture have alpha 0.
LightPlane ScaledIntoLogo(const LightPlane& picture, const Placement& placement);

}  // namespace velmora::logo
