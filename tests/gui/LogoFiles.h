// Logo files for the form tests: BMP pictures of a chosen size and depth,
// white with the dot at column 1, row 0 black.
#pragma once

#include <QImage>
#include <string>

namespace velmora::test {

// 1 bit per pixel unless indexed8; true when the file was written.
inline bool SaveLogo(const std::string& path, int width = 128, int height = 48,
                     bool indexed8 = false) {
    QImage picture(width, height, indexed8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    picture.fill(1);
    picture.setPixel(1, 0, 0);
    return picture.save(QString::fromStdString(path), "BMP");
}

}  // namespace velmora::test
