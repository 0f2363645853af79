#include "PictureFuzzTarget.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <algorithm>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "logo/ConvertPicture.h"
#include "logo/LogoBmp.h"
#include "logo/LogoConversion.h"
#include "picture/DecodePicture.h"
#include "write/BmpReader.h"
#include "write/LogoBitmap.h"

namespace velmora::fuzz {
namespace {

void DropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// Fonts for SVG text need the application object; made once, on no display.
void EnsureApplication() {
    static QGuiApplication* app = [] {
        qInstallMessageHandler(DropQtMessages);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "picture-fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

}  // namespace

void FuzzPictureDecode(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    EnsureApplication();
    logo::ConvertOptions options;
    options.scaling = static_cast<logo::Scaling>(data[0] % 5);
    options.dither = static_cast<logo::Dither>(data[0] / 5 % 4);
    options.rotation = 90 * (data[0] / 20 % 4);
    options.mirrorHorizontal = data[0] / 80 % 2;
    options.mirrorVertical = data[0] / 160 % 2;
    options.invert = data[1] & 1;
    options.background = data[1] & 2 ? logo::Background::kBlack : logo::Background::kWhite;
    if (data[1] >= 252)
        options.threshold.reset();
    else
        options.threshold = data[1];

    // A small limit keeps a fuzzing run's memory and time per input bounded
    // (four conversions of each picture under the sanitizers).
    picture::DecodeLimits limits;
    limits.allocationLimitMiB = 16;
    const picture::DecodedPicture decoded =
        picture::DecodePictureBytes(std::span(data + 2, size - 2), options, limits);
    if (!decoded.Ok()) {
        FUZZ_CHECK(decoded.picture.Empty() && !decoded.text.empty());
        return;
    }
    const logo::RgbaPicture& picture = decoded.picture;
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(static_cast<std::int64_t>(picture.width) * picture.height * 4 <= 16ll << 20);
    FUZZ_CHECK(picture.rgba.size() == static_cast<std::size_t>(picture.width) *
                                          static_cast<std::size_t>(picture.height) * 4);

    logo::LogoConversion conversion(picture);
    const logo::ConvertedLogo logo = conversion.Convert(options);
    FUZZ_CHECK(logo.threshold >= 0 && logo.threshold <= 255);
    FUZZ_CHECK(logo.frame == LogoFrameOf(logo.bits));
    // The file written is one the loader takes, with the same bits.
    const std::vector<std::uint8_t> bmp = logo::LogoBmpBytes(logo.bits);
    const BmpReadResult read = ReadBmp(bmp);
    FUZZ_CHECK(read.Ok() && read.picture.width == kLogoWidth &&
               read.picture.height == kLogoHeight && read.picture.bitsPerPixel == 1);
    FUZZ_CHECK(std::equal(logo.bits.begin(), logo.bits.end(), read.picture.monoRows.begin()));
    // A second option applied to the kept stages agrees with a fresh conversion.
    logo::ConvertOptions other = options;
    other.invert = !other.invert;
    other.dither = logo::Dither::kBayer;
    FUZZ_CHECK(conversion.Convert(other).bits == logo::ConvertPicture(picture, other).bits);
}

}  // namespace velmora::fuzz
