/*
 * Copies a picture's packed 1-bit rows into a Format_Mono image, where a 0 bit shows
 * monoColours[0] and a 1 bit monoColours[1].
 */
#include "form/LogoPreviewImage.h"

#include <cstring>

#include "write/BmpReader.h"

namespace velmora {

QImage LogoPreviewImage(const BmpPicture* picture) {
    if (picture == nullptr) return QImage();
    QImage image(picture->width, picture->height, QImage::Format_Mono);
    // 0xRRGGBB with an opaque alpha is Qt's QRgb.
    image.setColorTable(
        {0xFF000000u | picture->monoColours[0], 0xFF000000u | picture->monoColours[1]});
    // Rounds up to whole bytes: 122 dots take 129 / 8 = 16. QImage pads its scan lines to 4 bytes,
    // so each row is copied separately.
    const int rowBytes = (picture->width + 7) / 8;
    for (int y = 0; y < picture->height; ++y)
        std::memcpy(image.scanLine(y), picture->monoRows.data() + y * rowBytes, rowBytes);
    return image;
}

}  // namespace velmora
