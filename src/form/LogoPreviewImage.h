// The picture of a logo file as the preview shows it.
#pragma once

#include <QImage>

namespace velmora {

struct BmpPicture;

// A 1-bit logo picture as an image in the colours of its table; null when
// there is none. Drawn from what our own reader took, so that a preview is the
// very picture a write sends.
QImage LogoPreviewImage(const BmpPicture* picture);

}  // namespace velmora
