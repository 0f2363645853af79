// A logo as the board's display shows it: dark dots on the light green-grey
// glass, for the conversion dialog's result.
#pragma once

#include <QImage>

#include "write/LogoFrame.h"

namespace velmora {

// The frame at scale pixels a dot. From a scale of 3 on each dot is drawn a
// pixel smaller than its cell, so that the grid of the dot matrix shows.
QImage LogoDisplayImage(const LogoFrame& frame, int scale);

}  // namespace velmora
