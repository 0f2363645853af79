#include "form/LogoDisplayImage.h"

#include <QPainter>

#include "picture/PictureImage.h"

namespace velmora {

namespace {
// The glass, a dark dot, and the faint cell of a dot left off.
constexpr QRgb kGlass = qRgb(192, 220, 192);
constexpr QRgb kDotOn = qRgb(24, 36, 24);
constexpr QRgb kDotOff = qRgb(180, 208, 180);
constexpr int kGridFromScale = 3;
}  // namespace

QImage LogoDisplayImage(const LogoFrame& frame, int scale) {
    const QImage dots = picture::ImageOfLogo(frame, kDotOn, kDotOff);
    if (scale <= 1) return dots;
    QImage image(kLogoWidth * scale, kLogoHeight * scale, QImage::Format_RGB32);
    image.fill(kGlass);
    const int dot = scale >= kGridFromScale ? scale - 1 : scale;
    QPainter painter(&image);
    for (int y = 0; y < kLogoHeight; ++y)
        for (int x = 0; x < kLogoWidth; ++x)
            painter.fillRect(x * scale, y * scale, dot, dot, QColor(dots.pixel(x, y)));
    return image;
}

}  // namespace velmora
