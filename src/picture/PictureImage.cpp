/*
 * Copies pixels between QImage and the byte-ordered RGBA picture, and paints a logo frame into a
 * new image. Both directions work row by row through Qt's scan lines, so padding at a row's end
 * never reaches the result. A null or empty image, or a failed conversion, yields the
 * default-constructed picture with its size unset.
 */
#include "picture/PictureImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::picture {

logo::RgbaPicture PictureOfImage(const QImage& image) {
    logo::RgbaPicture picture;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return picture;
    // What decoders give most (JPEG: RGB32, PNG with alpha: ARGB32) is taken
    // pixel by pixel; a conversion of a 12-megapixel photo would cost a
    // whole pass more and a second copy.
    const bool direct = image.format() == QImage::Format_RGB32 ||
                        image.format() == QImage::Format_ARGB32 ||
                        image.format() == QImage::Format_RGBA8888;
    // In the direct case this copy shares the pixels with image; constScanLine below keeps it so,
    // where scanLine would detach and duplicate them.
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_RGBA8888);
    if (source.isNull()) return picture;  // out of memory
    picture.width = source.width();
    picture.height = source.height();
    // Widened before multiplying, so the byte count of a large picture is not computed in int.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    picture.rgba.resize(rowBytes * static_cast<std::size_t>(picture.height));
    // RGB32 leaves its top byte without meaning, so alpha is written as 255 instead of being read
    // from it.
    const bool opaque = source.format() == QImage::Format_RGB32;
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t* to = picture.rgba.data() + picture.PixelIndex(0, y);
        if (source.format() == QImage::Format_RGBA8888) {
            std::memcpy(to, source.constScanLine(y), rowBytes);
            continue;
        }
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < picture.width; ++x, to += 4) {
            // A QRgb is a 0xAARRGGBB number, not a byte sequence: 0x80FF0000 in ARGB32 becomes the
            // bytes 255, 0, 0, 128.
            const QRgb c = from[x];
            to[0] = static_cast<std::uint8_t>(qRed(c));
            to[1] = static_cast<std::uint8_t>(qGreen(c));
            to[2] = static_cast<std::uint8_t>(qBlue(c));
            to[3] = opaque ? 255 : static_cast<std::uint8_t>(qAlpha(c));
        }
    }
    return picture;
}

QImage ImageOfLogo(const LogoFrame& frame, QRgb dot, QRgb blank) {
    // The new image's pixels start uninitialised; the loops set every one.
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kLogoHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kLogoWidth; ++x) {
            line[x] = LogoDot(frame, x, y) ? dot : blank;
        }
    }
    return image;
}

}  // namespace velmora::picture
