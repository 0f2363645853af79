#include "picture/DecodePicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#ifdef VELMORA_QT_SVG
#include <QSvgRenderer>
#endif
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "logo/LogoBmp.h"
#include "picture/PictureImage.h"
#include "write/BmpReader.h"

namespace velmora::picture {
namespace {

DecodedPicture Refused(DecodeError error, std::string text) {
    DecodedPicture result;
    result.error = error;
    result.text = std::move(text);
    return result;
}

bool WithinLimit(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    const std::int64_t bytes = width * height * 4;
    return bytes <= std::int64_t{limits.allocationLimitMiB} * 1024 * 1024;
}

DecodedPicture TooLarge(std::int64_t width, std::int64_t height, const DecodeLimits& limits) {
    return Refused(DecodeError::kTooLarge, "picture too large: " + std::to_string(width) + " x " +
                                               std::to_string(height) +
                                               " pixels would need more than " +
                                               std::to_string(limits.allocationLimitMiB) + " MiB");
}

bool LooksLikeSvg(const QByteArray& bytes) {
    // gzip (svgz) or an XML text that names an svg element near its start.
    if (bytes.startsWith("\x1f\x8b")) return true;
    const QByteArray head = bytes.left(4096);
    return head.contains("<svg") && (head.trimmed().startsWith('<'));
}

#ifndef VELMORA_QT_SVG
DecodedPicture DrawSvg(const QByteArray&, const logo::ConvertOptions&, const DecodeLimits&) {
    return Refused(DecodeError::kUnknownFormat,
                   "SVG pictures cannot be read by this build (it has no Qt SVG)");
}
#else
DecodedPicture DrawSvg(const QByteArray& bytes, const logo::ConvertOptions& options,
                       const DecodeLimits& limits) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return Refused(DecodeError::kCorrupt, "broken SVG picture");
    const QSize natural = renderer.defaultSize();
    if (natural.width() <= 0 || natural.height() <= 0)
        return Refused(DecodeError::kEmpty, "the picture has no size (zero width or height)");
    const logo::PictureSize size = logo::DrawingSize(natural.width(), natural.height(), options);
    if (!WithinLimit(size.width, size.height, limits))
        return TooLarge(size.width, size.height, limits);
    QImage image(size.width, size.height, QImage::Format_RGBA8888);
    if (image.isNull()) return TooLarge(size.width, size.height, limits);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size.width, size.height));
    }
    DecodedPicture result;
    result.picture = PictureOfImage(image);
    result.scalable = true;
    return result;
}
#endif

// A format that this build's Qt has no image plugin for (WebP and TIFF come
// from qtimageformats, which the Windows build leaves out), told by its
// first bytes: its name, or empty.
QByteArray FormatWithoutPlugin(const QByteArray& bytes) {
    QByteArray format;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        format = "webp";
    else if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        format = "tiff";
    if (format.isEmpty() || QImageReader::supportedImageFormats().contains(format)) return {};
    return format;
}

// 32-bit pixels as QImage holds them (0xAARRGGBB words) into R, G, B, A
// bytes, in place.
void SwapToRgba(logo::RgbaPicture& picture, bool opaque) {
    std::uint8_t* p = picture.rgba.data();
    const std::size_t pixels = picture.rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i, p += 4) {
        QRgb c;
        std::memcpy(&c, p, sizeof c);
        p[0] = static_cast<std::uint8_t>(qRed(c));
        p[1] = static_cast<std::uint8_t>(qGreen(c));
        p[2] = static_cast<std::uint8_t>(qBlue(c));
        p[3] = opaque ? 255 : static_cast<std::uint8_t>(qAlpha(c));
    }
}

// A JPEG far larger than the logo needs is decoded already reduced by its
// decoder: libjpeg's DCT scaling by 1/2, 1/4 or 1/8 skips most of the work.
// It is reduced to no less than kOversample times the size the conversion
// takes it at (in either orientation), so that the area averaging that
// follows still has that many pixels for each of the logo's; a picture taken
// unscaled is decoded whole.
constexpr int kOversample = 4;

// The size to decode a JPEG of size at, or an empty size for its own.
QSize ReducedJpegSize(const QSize& size, const logo::ConvertOptions& options) {
    const logo::PictureSize taken = logo::DrawingSize(size.width(), size.height(), options);
    if (taken.width >= size.width() || taken.height >= size.height()) return {};
    const int least = kOversample * std::max(taken.width, taken.height);
    for (const int eighths : {1, 2, 4}) {
        const QSize out((size.width() * eighths + 7) / 8, (size.height() * eighths + 7) / 8);
        if (std::min(out.width(), out.height()) < least) continue;
        // Qt asks libjpeg for eighths/8 from the ratio of the sizes, and
        // resamples whatever comes out at another size: only a size that the
        // decoder gives exactly is asked for.
        const double ratio =
            std::min(double(size.width()) / out.width(), double(size.height()) / out.height());
        if (std::clamp(static_cast<int>(std::ceil(8 / ratio)), 1, 8) == eighths) return out;
    }
    return {};
}

DecodedPicture ReadRaster(const QByteArray& bytes, const logo::ConvertOptions& options,
                          const DecodeLimits& limits) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);  // the EXIF orientation
    if (!reader.canRead()) {
        if (const QByteArray missing = FormatWithoutPlugin(bytes); !missing.isEmpty())
            return Refused(DecodeError::kUnknownFormat,
                           missing.toUpper().toStdString() +
                               " pictures cannot be read by this build (it has no " +
                               missing.toUpper().toStdString() + " image plugin)");
        return Refused(DecodeError::kUnknownFormat, "not a picture format we can read");
    }
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() <= 0 || size.height() <= 0)
            return Refused(DecodeError::kEmpty, "the picture has no size (zero width or height)");
        if (!WithinLimit(size.width(), size.height(), limits))
            return TooLarge(size.width(), size.height(), limits);
    }
    const QSize reduced =
        size.isValid() && reader.format() == "jpeg" ? ReducedJpegSize(size, options) : QSize();
    if (reduced.isValid()) reader.setScaledSize(reduced);
    const QSize decodedSize = reduced.isValid() ? reduced : size;
    // Decoders that cannot tell their size beforehand are held by Qt's own
    // limit, checked as each one allocates.
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(limits.allocationLimitMiB);
    // Decoders that write 32-bit pixels (JPEG, most PNGs) write them straight
    // into the picture's own buffer when handed an image of their size and
    // format: a 12-megapixel photo then needs no second 48 MB and no copy.
    DecodedPicture result;
    QImage image;
    const QImage::Format format = reader.imageFormat();
    const bool inPlace = decodedSize.isValid() &&
                         (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32);
    if (inPlace) {
        result.picture.width = decodedSize.width();
        result.picture.height = decodedSize.height();
        result.picture.rgba.resize(static_cast<std::size_t>(decodedSize.width()) *
                                   static_cast<std::size_t>(decodedSize.height()) * 4);
        image = QImage(result.picture.rgba.data(), decodedSize.width(), decodedSize.height(),
                       decodedSize.width() * 4, format);
    }
    // Reduced for these options: other options may need it decoded again.
    result.scalable = reduced.isValid();
    const bool read = reader.read(&image);
    QImageReader::setAllocationLimit(previousLimit);
    if (!read || image.isNull()) {
        const std::string cause = reader.errorString().toStdString();
        if (reader.error() == QImageReader::UnsupportedFormatError)
            return Refused(DecodeError::kUnknownFormat, "not a picture format we can read");
        if (reader.errorString().contains(QStringLiteral("allocation limit"), Qt::CaseInsensitive))
            return TooLarge(size.width(), size.height(), limits);
        return Refused(DecodeError::kCorrupt, "broken or truncated " +
                                                  reader.format().toUpper().toStdString() +
                                                  " picture (" + cause + ")");
    }
    if (image.width() <= 0 || image.height() <= 0)
        return Refused(DecodeError::kEmpty, "the picture has no size (zero width or height)");
    if (inPlace && image.constBits() == result.picture.rgba.data()) {
        SwapToRgba(result.picture, format == QImage::Format_RGB32);
        return result;
    }
    result.picture = PictureOfImage(image);
    if (result.picture.Empty()) return TooLarge(image.width(), image.height(), limits);
    return result;
}

}  // namespace

DecodedPicture DecodePictureBytes(std::span<const std::uint8_t> bytes,
                                  const logo::ConvertOptions& options, const DecodeLimits& limits) {
    if (bytes.empty()) return Refused(DecodeError::kUnknownFormat, "the file is empty");
    // A 1-bit BMP is taken as the logo loader takes it: colour index 0 is a
    // dot, whatever the colour table says.
    const BmpReadResult bmp = ReadBmp(bytes);
    if (bmp.Ok() && bmp.picture.bitsPerPixel == 1) {
        if (!WithinLimit(bmp.picture.width, bmp.picture.height, limits))
            return TooLarge(bmp.picture.width, bmp.picture.height, limits);
        DecodedPicture result;
        result.picture = logo::MonoBmpPicture(bmp.picture);
        return result;
    }
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    if (LooksLikeSvg(data)) return DrawSvg(data, options, limits);
    return ReadRaster(data, options, limits);
}

DecodedPicture DecodePicture(const std::string& path, const logo::ConvertOptions& options,
                             const DecodeLimits& limits) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return Refused(DecodeError::kUnreadable,
                       "cannot read " + path + ": " + file.errorString().toStdString());
    // No picture file within the limit is larger than the pixels it holds.
    if (file.size() > std::int64_t{limits.allocationLimitMiB} * 1024 * 1024)
        return Refused(DecodeError::kTooLarge, "file too large: " + path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Refused(DecodeError::kUnreadable,
                       "cannot read " + path + ": " + file.errorString().toStdString());
    DecodedPicture result =
        DecodePictureBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())),
                           options, limits);
    if (!result.Ok()) result.text = path + ": " + result.text;
    return result;
}

}  // namespace velmora::picture
