// Picture files made in memory with Qt, and broken on purpose, for the
// decoding tests and the fuzzer's seeds.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <vector>

namespace velmora::test {

inline std::vector<std::uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

// The image saved in format ("png", "jpeg", "gif", ...).
inline QByteArray Encoded(const QImage& image, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

inline std::uint32_t Crc32(const QByteArray& bytes, qsizetype from, qsizetype count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = from; i < from + count; ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

inline void PutBe32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A valid PNG whose header claims width x height (its CRC made right).
inline QByteArray PngClaiming(std::uint32_t width, std::uint32_t height) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png = Encoded(image, "png");
    // Signature (8), IHDR length (4) and type (4), then width and height.
    PutBe32(png, 16, width);
    PutBe32(png, 20, height);
    PutBe32(png, 29, Crc32(png, 12, 17));
    return png;
}

// A JPEG with an EXIF block that gives the orientation (1-8).
inline QByteArray JpegWithOrientation(const QImage& image, int orientation) {
    QByteArray jpeg = Encoded(image, "jpeg");
    const char exif[] = {
        '\xFF', '\xE1',
        0,      34,  // APP1, its length
        'E',    'x',
        'i',    'f',
        0,      0,
        'M',    'M',
        0,      42,
        0,      0,
        0,      8,  // big-endian TIFF header, first directory at 8
        0,      1,  // one entry:
        1,      0x12,
        0,      3,
        0,      0,
        0,      1,  // orientation, SHORT, one value
        0,      static_cast<char>(orientation),
        0,      0,
        0,      0,
        0,      0,  // no next directory
    };
    jpeg.insert(2, QByteArray(exif, sizeof exif));
    return jpeg;
}

// A two-colour GIF (index 0 black, 1 white) of width x height, black where
// black(x, y). Qt writes no GIF; this one keeps its codes 3 bits wide by
// clearing the code table after every two pixels.
template <typename Black>
QByteArray TwoColourGif(int width, int height, Black black) {
    QByteArray gif("GIF89a");
    auto le16 = [&gif](int v) {
        gif.append(static_cast<char>(v & 0xFF));
        gif.append(static_cast<char>(v >> 8));
    };
    le16(width);
    le16(height);
    gif.append(QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9));  // 2-entry table
    gif.append(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif.append('\0');
    gif.append('\x02');  // minimum code size
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    constexpr std::uint32_t kClear = 4;
    constexpr std::uint32_t kEnd = 5;
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) put(kClear);
        put(black(i % width, i / width) ? 0 : 1);
    }
    put(kEnd);
    if (count > 0) data.append(static_cast<char>(bits & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(static_cast<char>(block.size()));
        gif.append(block);
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

}  // namespace velmora::test
