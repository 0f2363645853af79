#include "picture/PictureImage.h"

#include <cstddef>
#include <cstring>

namespace velmora::picture {

QImage ImageOfPicture(const logo::RgbaPicture& picture) {
    if (picture.Empty()) return {};
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.rgba.data() + picture.PixelIndex(0, y), rowBytes);
    return image;
}

logo::RgbaPicture PictureOfImage(const QImage& image) {
    logo::RgbaPicture picture;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return picture;
    const QImage rgba = image.format() == QImage::Format_RGBA8888
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return picture;  // out of memory
    picture.width = rgba.width();
    picture.height = rgba.height();
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    picture.rgba.resize(rowBytes * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.rgba.data() + picture.PixelIndex(0, y), rgba.constScanLine(y),
                    rowBytes);
    return picture;
}

QImage ImageOfLogo(const LogoFrame& frame, QRgb dot, QRgb blank) {
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kLogoHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kLogoWidth; ++x) {
            const bool isDot =
                frame[static_cast<std::size_t>(kLogoWidth * (y / 8) + x)] >> (y % 8) & 1;
            line[x] = isDot ? dot : blank;
        }
    }
    return image;
}

}  // namespace velmora::picture
