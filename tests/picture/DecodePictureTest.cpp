/*
 * Checks that picture files become the right RGBA pixels, or a fitting error with a readable text.
 * A test makes its picture in memory and decodes it from a file in its own directory, or, for the
 * 1-bit BMP, straight from the bytes; it then looks at the size, a few pixels or the error. Where
 * the logo itself matters, the decoded picture goes on through ConvertPicture and the resulting
 * dots are checked. What Qt can read differs between builds, so the raster formats are asked for
 * at run time, while the SVG test is picked at compile time.
 */
#include "picture/DecodePicture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BmpBuilder.h"
#include "PictureFiles.h"
#include "logo/ConvertPicture.h"
#include "picture/PictureImage.h"

using namespace velmora;
using namespace velmora::picture;
using namespace velmora::test;

namespace {

namespace fs = std::filesystem;

// Qt keeps references to argc and argv for as long as the application lives, so they are static
// like the application itself. The first call builds it and later calls share it, as Qt allows one
// at a time.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "picture-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

class DecodePictureTest : public testing::Test {
  protected:
    void SetUp() override {
        // Has to come before a test paints: drawing text on a QImage needs the application for its
        // fonts.
        App();
        // The test's name is part of the path, so two tests that both write "turned.jpg" or
        // "logo.svg" do not meet in one directory.
        dir_ = fs::temp_directory_path() /
               ("velmora-picture-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so the file is flushed and closed before its path is returned and
    // can be decoded at once. Writing the same name again replaces the file, and empty bytes still
    // leave an empty file.
    std::string Write(const std::string& name, const QByteArray& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return path.string();
    }

    fs::path dir_;
};

// All three colours must be below 64, which leaves room for the small errors of lossy formats;
// alpha is not looked at. The caller keeps x and y inside the picture.
bool Dark(const logo::RgbaPicture& picture, int x, int y) {
    const std::size_t at = picture.PixelIndex(x, y);
    return picture.rgba[at] < 64 && picture.rgba[at + 1] < 64 && picture.rgba[at + 2] < 64;
}

TEST_F(DecodePictureTest, CommonFormatsDecodeToTheirPixels) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is encoded.
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::black);
    for (const char* format : {"png", "jpeg", "gif", "bmp", "webp", "tiff"}) {
        SCOPED_TRACE(format);
        if (!QImageReader::supportedImageFormats().contains(format)) continue;  // see below
        // Compared as a string_view, because == on two char pointers would compare addresses.
        const QByteArray bytes = std::string_view(format) == "gif"
                                     ? TwoColourGif(40, 20, [](int x, int) { return x < 20; })
                                     : Encoded(image, format);
        const DecodedPicture decoded = DecodePicture(Write(std::string("p.") + format, bytes), {});
        ASSERT_TRUE(decoded.Ok()) << decoded.text;
        EXPECT_FALSE(decoded.scalable);
        ASSERT_EQ(decoded.picture.width, 40);
        ASSERT_EQ(decoded.picture.height, 20);
        // Both points lie clear of the edge at x = 20. JPEG smears an edge within its own block,
        // here columns 16 to 23, or 16 to 31 with halved colour, and 5 and 35 are outside either.
        EXPECT_TRUE(Dark(decoded.picture, 5, 10));
        EXPECT_FALSE(Dark(decoded.picture, 35, 10));
    }
}

TEST_F(DecodePictureTest, TheExifOrientationIsApplied) {
    // Stored 32 x 16, left half black; orientation 6 shows it turned a
    // quarter clockwise: 16 x 32, the black half on top.
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 16, 16, Qt::black);
    const DecodedPicture decoded =
        DecodePicture(Write("turned.jpg", JpegWithOrientation(image, 6)), {});
    ASSERT_TRUE(decoded.Ok()) << decoded.text;
    ASSERT_EQ(decoded.picture.width, 16);
    ASSERT_EQ(decoded.picture.height, 32);
    // These two points also fix the direction of the turn. Shown (8, 4) comes from stored (4, 7),
    // in the black half; a turn the other way would bring it from x = 27, which is white.
    EXPECT_TRUE(Dark(decoded.picture, 8, 4));
    EXPECT_FALSE(Dark(decoded.picture, 8, 28));
}

// A photo far larger than the logo comes out of the JPEG decoder already
// reduced, to at least four pixels for each the logo takes, and gives the
// logo of the whole decode to within a few dots; turned by its EXIF
// orientation as a whole decode is. Unscaled, it is decoded whole.
TEST_F(DecodePictureTest, ALargeJpegIsReducedByItsDecoderAndGivesTheSameLogo) {
    QImage photo(2400, 1600, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.drawEllipse(300, 200, 900, 1200);
    painter.fillRect(1500, 300, 600, 200, QColor(90, 90, 90));
    painter.drawText(QRect(1400, 800, 900, 600), Qt::AlignCenter, QStringLiteral("V"));
    // This painter has a name and would stay active to the end of the test, so it is ended before
    // the photo is encoded.
    painter.end();
    const std::string path = Write("photo.jpg", Encoded(photo, "jpeg", 90));
    logo::ConvertOptions fitted;
    logo::ConvertOptions unscaled;
    unscaled.scaling = logo::Scaling::kOriginal;

    const DecodedPicture reduced = DecodePicture(path, fitted);
    ASSERT_TRUE(reduced.Ok()) << reduced.text;
    EXPECT_TRUE(reduced.scalable);
    // The next check takes the shorter side, so the height is held to 288 as well: 300 x 200 would
    // pass by its width but fail by its height.
    EXPECT_LT(reduced.picture.width, 2400);
    // Fitted, 2400 x 1600 is taken at 72 x 48: no fewer than 4 x 72 pixels across.
    EXPECT_GE(std::min(reduced.picture.width, reduced.picture.height), 4 * 72);
    const DecodedPicture whole = DecodePicture(path, unscaled);
    ASSERT_TRUE(whole.Ok()) << whole.text;
    EXPECT_FALSE(whole.scalable);
    EXPECT_EQ(whole.picture.width, 2400);
    EXPECT_EQ(whole.picture.height, 1600);

    // Both pictures are converted with the fitted options, also the one decoded unscaled, so a
    // difference in dots can come only from the decoding.
    const logo::ConvertedLogo a = logo::ConvertPicture(reduced.picture, fitted);
    const logo::ConvertedLogo b = logo::ConvertPicture(whole.picture, fitted);
    int differing = 0;
    // XOR leaves a 1 for each dot that differs, and popcount adds them up: 0xF0 against 0xF1
    // counts one. The cast is needed because XOR of two bytes gives an int, and std::popcount
    // takes unsigned types only.
    for (std::size_t i = 0; i < a.bits.size(); ++i)
        differing += std::popcount(static_cast<unsigned>(a.bits[i] ^ b.bits[i]));
    EXPECT_LE(differing, 20) << "of " << a.bits.size() * 8 << " dots";

    // Turned a quarter by its EXIF orientation: reduced, then turned.
    const DecodedPicture turned =
        DecodePicture(Write("turned.jpg", JpegWithOrientation(photo, 6)), fitted);
    // Decoded whole, this file would be 1600 x 2400. Width below height shows that it was turned,
    // and height below 2400 that it was reduced.
    ASSERT_TRUE(turned.Ok()) << turned.text;
    EXPECT_LT(turned.picture.width, turned.picture.height);
    EXPECT_LT(turned.picture.height, 2400);
}

// A build whose Qt has no plugin for WebP or TIFF (the Windows build) refuses
// them by name, not as an unknown file.
TEST_F(DecodePictureTest, AFormatWithoutItsPluginIsRefusedByName) {
    // Each case is a file header followed by zeros, with no usable picture behind it. The lengths
    // are spelled out because the headers contain zero bytes, at which a plain C string would end.
    const struct {
        const char* format;
        QByteArray bytes;
    } cases[] = {
        {"webp", QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) + QByteArray(24, '\0')},
        {"tiff", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(32, '\0')},
    };
    int missing = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // With the plugin present the refusal by name does not apply, so the case is passed over.
        if (QImageReader::supportedImageFormats().contains(c.format)) continue;
        ++missing;
        // The name "p" has no extension, so the format can be told only from the bytes.
        const DecodedPicture decoded = DecodePicture(Write("p", c.bytes), {});
        EXPECT_EQ(decoded.error, DecodeError::kUnknownFormat);
        const std::string name = QByteArray(c.format).toUpper().toStdString();
        EXPECT_NE(decoded.text.find(name + " pictures cannot be read by this build (it has no " +
                                    name + " image plugin)"),
                  std::string::npos)
            << decoded.text;
    }
    // If neither case ran, the test reports itself skipped instead of passing with nothing
    // checked.
    if (missing == 0) GTEST_SKIP() << "this build reads WebP and TIFF";
}

#ifndef VELMORA_QT_SVG
TEST_F(DecodePictureTest, AnSvgIsRefusedByABuildWithoutQtSvg) {
    const DecodedPicture decoded = DecodePicture(
        Write("logo.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'/>"), {});
    EXPECT_EQ(decoded.error, DecodeError::kUnknownFormat);
    EXPECT_NE(decoded.text.find("SVG pictures cannot be read by this build (it has no Qt SVG)"),
              std::string::npos)
        << decoded.text;
}
#else
TEST_F(DecodePictureTest, AnSvgIsDrawnAtTheSizeTheLogoTakesIt) {
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 200 100'>"
        "<rect x='0' y='0' width='100' height='100' fill='black'/></svg>";
    logo::ConvertOptions options;
    options.scaling = logo::Scaling::kFit;
    const DecodedPicture decoded = DecodePicture(Write("logo.svg", svg), options);
    ASSERT_TRUE(decoded.Ok()) << decoded.text;
    EXPECT_TRUE(decoded.scalable);
    EXPECT_EQ(decoded.picture.width, 96);  // 200 x 100 fitted: 96 x 48
    EXPECT_EQ(decoded.picture.height, 48);
    // Drawn, not resampled: the edge falls between two columns, no grey.
    const logo::ConvertedLogo logo = logo::ConvertPicture(decoded.picture, options);
    // The 96 columns are centred in 128, leaving 16 on each side, so the black half of 48 covers x
    // = 16 to 63. A byte counts as a dot only when all eight of its bits are set.
    for (int x = 0; x < 128; ++x) {
        const bool dot = logo.frame[static_cast<std::size_t>(128 * 2 + x)] == 0xFF;
        EXPECT_EQ(dot, x >= 16 && x < 64) << x;
    }
    // Turned a quarter, the drawing is made for the turned fit.
    options.rotation = 90;
    // Turned, the drawing is 100 x 200 and fits as 24 x 48. The decoder returns it still unturned,
    // as 48 x 24, and leaves the turn to the conversion.
    const DecodedPicture turned = DecodePicture(Write("logo.svg", svg), options);
    EXPECT_EQ(turned.picture.width, 48);
    EXPECT_EQ(turned.picture.height, 24);
}
#endif

TEST_F(DecodePictureTest, AOneBitBmpIsReadAsTheLoaderReadsIt) {
    // Colour table white first: index 0 is still the dot.
    BmpRecipe recipe = MonoRecipe([](int x, int) { return x < 8; }, 16, 4);
    // Read by its colour table, the left half would come out white; the checks below want it dark.
    recipe.palette = {0xFFFFFF, 0x000000};
    const std::vector<std::uint8_t> bmp = BuildBmp(recipe);
    const DecodedPicture decoded = DecodePictureBytes(bmp, {});
    ASSERT_TRUE(decoded.Ok()) << decoded.text;
    EXPECT_TRUE(Dark(decoded.picture, 0, 0));
    EXPECT_FALSE(Dark(decoded.picture, 15, 0));
    // Held to the allocation limit like any picture: 1024 x 512 needs 2 MiB.
    const std::vector<std::uint8_t> large =
        BuildBmp(MonoRecipe([](int, int) { return false; }, 1024, 512));
    // The limit applies to the decoded pixels, 1024 x 512 x 4 bytes, and not to the file, whose
    // 1-bit pixels take just 64 KiB.
    DecodeLimits oneMiB;
    oneMiB.allocationLimitMiB = 1;
    EXPECT_EQ(DecodePictureBytes(large, {}, oneMiB).error, DecodeError::kTooLarge);
}

TEST_F(DecodePictureTest, BadInputGetsAClearErrorAndNothingElse) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QByteArray png = Encoded(image, "png");
    const QByteArray jpeg = Encoded(image, "jpeg");
    // A file cut short keeps its signature, so it is corrupt and not unknown. The 60000 x 60000
    // header has a correct CRC, so its size is the reason for refusal, not damage.
    struct Case {
        const char* name;
        QByteArray bytes;
        DecodeError error;
    } cases[] = {
        {"truncated PNG", png.left(png.size() / 2), DecodeError::kCorrupt},
        {"truncated JPEG", jpeg.left(40), DecodeError::kCorrupt},
        {"garbage", QByteArray(3000, '\x5A'), DecodeError::kUnknownFormat},
        {"text", "just some words\n", DecodeError::kUnknownFormat},
        {"empty file", QByteArray(), DecodeError::kUnknownFormat},
#ifdef VELMORA_QT_SVG
        {"zero-size SVG", "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='10'/>",
         DecodeError::kEmpty},
        {"broken SVG", "<svg xmlns='http://www.w3.org/2000/svg' width='10'", DecodeError::kCorrupt},
#endif
        {"zero-width PNG", PngClaiming(0, 10), DecodeError::kCorrupt},
        {"60000 x 60000 PNG", PngClaiming(60000, 60000), DecodeError::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const DecodedPicture decoded = DecodePicture(Write("bad", c.bytes), {});
        EXPECT_EQ(decoded.error, c.error) << decoded.text;
        EXPECT_TRUE(decoded.picture.Empty());
        EXPECT_NE(decoded.text.find("bad: "), std::string::npos) << decoded.text;
        // Refused from the header: far quicker than decoding 14 GB.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
    // A missing file and a directory are unreadable, unlike the empty file above, which can be
    // read but matches no format.
    const DecodedPicture missing = DecodePicture((dir_ / "none.png").string(), {});
    EXPECT_EQ(missing.error, DecodeError::kUnreadable);
    EXPECT_NE(missing.text.find("none.png"), std::string::npos);
    EXPECT_EQ(DecodePicture(dir_.string(), {}).error, DecodeError::kUnreadable);
}

}  // namespace
