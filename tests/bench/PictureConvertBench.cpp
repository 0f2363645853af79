// Picture import against its goals: a 12-megapixel JPEG converted end to end
// (decode, scale, dither, BMP written) in at most 100 ms, and at most half the
// time ImageMagick takes with its JPEG size hint (timed beside it where it is
// installed; its start is in its figure); the dots the decoder's own
// reduction changes against a whole decode; and a change of one
// option of a picture in hand (what the conversion dialog does as a control
// moves) in at most 50 ms.
//
// The JPEG is made here: 4000 x 3000, a photo-like mix of gradients, shapes
// and noise, quality 90. Each figure is the median of the runs (and the
// slowest), wall time on this machine.
//
// usage: picture_convert_bench [runs]   (default 9)
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "logo/ConvertOptionsText.h"
#include "logo/LogoBmp.h"
#include "logo/LogoConversion.h"
#include "picture/DecodePicture.h"
#include "platform/Files.h"

using namespace velmora;

namespace {

constexpr double kEndToEndGoalMs = 100.0;
constexpr double kOptionChangeGoalMs = 50.0;

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

Figures Measure(int runs, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

QImage PhotoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(30, 80, 160));
    sky.setColorAt(0.5, QColor(230, 200, 120));
    sky.setColorAt(1, QColor(40, 90, 30));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(42);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(random.bounded(width), random.bounded(height), 20 + random.bounded(600),
                            20 + random.bounded(400));
    }
    painter.end();
    // Fine noise, as a camera's sensor gives, so that the JPEG is not all flat.
    for (int y = 0; y < height; y += 3) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] ^= random.generate() & 0x00070707u;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("picture-bench-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string jpeg = (dir / "photo.jpg").string();
    const std::string bmp = (dir / "photo-logo.bmp").string();
    if (!PhotoLike(4000, 3000).save(QString::fromStdString(jpeg), "JPEG", 90)) {
        std::fprintf(stderr, "cannot write %s\n", jpeg.c_str());
        return 1;
    }
    std::printf("12-megapixel JPEG: 4000 x 3000, %.1f MB, %d runs each\n",
                std::filesystem::file_size(jpeg) / 1e6, runs);

    logo::ConvertOptions defaults;
    defaults.dither = logo::Dither::kFloydSteinberg;
    double decodeMs = 0;
    const Figures endToEnd = Measure(runs, [&] {
        const auto start = std::chrono::steady_clock::now();
        picture::DecodedPicture decoded = picture::DecodePicture(jpeg, defaults);
        decodeMs = Ms(std::chrono::steady_clock::now() - start);
        logo::LogoConversion conversion(std::move(decoded.picture));
        const logo::ConvertedLogo logo = conversion.Convert(defaults);
        const std::vector<std::uint8_t> bytes = logo::LogoBmpBytes(logo.bits);
        platform::ReplaceFile(
            bmp, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
    std::printf(
        "end to end (decode %.0f ms of it): median %.1f ms, slowest %.1f ms, goal %.0f ms: %s\n",
        decodeMs, endToEnd.median, endToEnd.slowest, kEndToEndGoalMs,
        endToEnd.median <= kEndToEndGoalMs ? "met" : "MISSED");

    // The same logo from the whole decode (asked for unscaled, then fitted as
    // the default does): how many of its dots the reduced decode changed.
    // Without dithering: error diffusion carries any difference on, so a
    // dithered logo differs in many dots that look the same.
    logo::ConvertOptions unscaled = defaults;
    unscaled.scaling = logo::Scaling::kOriginal;
    picture::DecodedPicture whole = picture::DecodePicture(jpeg, unscaled);
    const auto wholeStart = std::chrono::steady_clock::now();
    whole = picture::DecodePicture(jpeg, unscaled);
    const double wholeMs = Ms(std::chrono::steady_clock::now() - wholeStart);
    logo::ConvertOptions plain = defaults;
    plain.dither = logo::Dither::kNone;
    const logo::ConvertedLogo fromWhole =
        logo::LogoConversion(std::move(whole.picture)).Convert(plain);
    const logo::ConvertedLogo fromReduced =
        logo::LogoConversion(picture::DecodePicture(jpeg, defaults).picture).Convert(plain);
    int differing = 0;
    for (std::size_t i = 0; i < fromWhole.bits.size(); ++i)
        differing += std::popcount(static_cast<unsigned>(fromWhole.bits[i] ^ fromReduced.bits[i]));
    std::printf(
        "whole decode %.0f ms; undithered logo: %d of %zu dots differ from the whole decode's\n",
        wholeMs, differing, fromWhole.bits.size() * 8);

    // ImageMagick, given its JPEG size hint, side by side (where installed).
    const std::string magick = "convert -define jpeg:size=256x96 '" + jpeg +
                               "' -resize 128x48 -monochrome '" + (dir / "magick.bmp").string() +
                               "' 2>/dev/null";
    if (std::system(("convert -version 2>/dev/null | grep -q ImageMagick")) == 0) {
        const Figures im = Measure(runs, [&] { (void)std::system(magick.c_str()); });
        std::printf("ImageMagick with its size hint: median %.1f ms (half of it: %.1f ms): %s\n",
                    im.median, im.median / 2,
                    endToEnd.median <= im.median / 2 ? "within half" : "NOT within half");
    } else {
        std::printf("ImageMagick: not installed, not compared\n");
    }

    // The dialog's case: the picture decoded once, then one option after another.
    picture::DecodedPicture decoded = picture::DecodePicture(jpeg, defaults);
    logo::LogoConversion conversion(std::move(decoded.picture));
    conversion.Convert(defaults);
    struct Change {
        const char* name;
        std::function<void(logo::ConvertOptions&, int)> apply;
    } changes[] = {
        {"threshold", [](logo::ConvertOptions& o, int i) { o.threshold = 100 + i % 50; }},
        {"threshold auto",
         [](logo::ConvertOptions& o, int i) {
             if (i % 2)
                 o.threshold.reset();
             else
                 o.threshold = 128;
         }},
        {"dither",
         [](logo::ConvertOptions& o, int i) { o.dither = static_cast<logo::Dither>(i % 4); }},
        {"invert", [](logo::ConvertOptions& o, int i) { o.invert = i % 2; }},
        {"background",
         [](logo::ConvertOptions& o, int i) {
             o.background = i % 2 ? logo::Background::kBlack : logo::Background::kWhite;
         }},
        {"scaling",
         [](logo::ConvertOptions& o, int i) { o.scaling = static_cast<logo::Scaling>(i % 5); }},
        {"rotation", [](logo::ConvertOptions& o, int i) { o.rotation = 90 * (i % 4); }},
        {"mirror", [](logo::ConvertOptions& o, int i) { o.mirrorHorizontal = i % 2; }},
    };
    double worst = 0;
    for (const Change& change : changes) {
        logo::ConvertOptions options = defaults;
        int i = 1;
        const Figures f = Measure(runs, [&] {
            change.apply(options, i++);
            conversion.Convert(options);
        });
        worst = std::max(worst, f.slowest);
        std::printf("  change of %-15s median %6.2f ms, slowest %6.2f ms\n", change.name, f.median,
                    f.slowest);
    }
    std::printf("one option changed: slowest %.2f ms, goal %.0f ms: %s\n", worst,
                kOptionChangeGoalMs, worst <= kOptionChangeGoalMs ? "met" : "MISSED");
    std::filesystem::remove_all(dir);
    return 0;
}
