// Between the conversion's pictures and Qt's images, for showing them.
#pragma once

#include <QImage>

#include "logo/RgbaPicture.h"
#include "write/LogoFrame.h"

namespace velmora::picture {

// The picture of a QImage of any format.
logo::RgbaPicture PictureOfImage(const QImage& image);

// The logo as the board shows it, 128 x 48: dot colour where a dot is, blank
// colour elsewhere (both 0xAARRGGBB).
QImage ImageOfLogo(const LogoFrame& frame, QRgb dot = 0xFF000000, QRgb blank = 0xFFFFFFFF);

}  // namespace velmora::picture
