// How long "转换图片" takes to follow one change of a control for a
// 12-megapixel photo (goal: at most 50 ms), once the photo is decoded.
//
// A 4000 x 3000 JPEG of a photo-like scene (gradients, shapes, noise) is
// written, decoded as the window decodes it, and the dialog is built on it
// offscreen. Then each control is moved in turn, round after round: every
// choice of each list, the threshold, its "自动", invert and both mirrors. A
// change is timed from the control's move to the dialog's result and its
// three pictures being ready (the conversion runs inside that call); so is
// "推荐设置", which reads the photo's histogram first. Printed:
// decode and first conversion, then per option the median and the worst
// change, and the worst of all against the goal.
//
// usage: picture_dialog_bench [rounds]   (default 5)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "form/ConvertPictureDialog.h"
#include "picture/DecodePicture.h"

using namespace velmora;

namespace {

constexpr double kGoalMs = 50.0;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

QImage PhotoLike() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(0.6, QColor(240, 200, 150));
    sky.setColorAt(1, QColor(30, 60, 20));
    QPainter painter(&image);
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(21);
    for (int i = 0; i < 300; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(kWidth), random.bounded(kHeight)),
                            random.bounded(20, 400), random.bounded(20, 400));
    }
    painter.end();
    // Sensor noise, so that the JPEG is as heavy as a photo's.
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = static_cast<int>(random.bounded(17)) - 8;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                          std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    test::TempDir dir;
    const std::string path = dir / "photo.jpg";
    if (!PhotoLike().save(QString::fromStdString(path), "JPEG", 90)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }

    const logo::ConvertOptions options;
    auto start = std::chrono::steady_clock::now();
    picture::DecodedPicture decoded = picture::DecodePicture(path, options);
    const double decodeMs = MsSince(start);
    if (!decoded.Ok()) {
        std::fprintf(stderr, "decode failed: %s\n", decoded.text.c_str());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    ConvertPictureDialog dialog(QString::fromStdString(path), std::move(decoded), options);
    const double openMs = MsSince(start);
    std::printf("%d x %d JPEG: decode %.1f ms, dialog built with its first conversion %.1f ms\n",
                kWidth, kHeight, decodeMs, openMs);

    // Each option's moves, one move a call; each list goes through all its entries.
    const auto list = [&](const char* name) {
        auto* box = dialog.findChild<QComboBox*>(QString::fromUtf8(name));
        return [box] { box->setCurrentIndex((box->currentIndex() + 1) % box->count()); };
    };
    const auto check = [&](const char* name) {
        auto* box = dialog.findChild<QCheckBox*>(QString::fromUtf8(name));
        return [box] { box->toggle(); };
    };
    auto* threshold = dialog.findChild<QSpinBox*>(QStringLiteral("thresholdValue"));
    const std::vector<std::pair<std::string, std::function<void()>>> moves = {
        {"threshold", [threshold] { threshold->setValue((threshold->value() + 37) % 256); }},
        {"auto threshold", check("autoThreshold")},
        {"dither", list("dither")},
        {"invert", check("invert")},
        {"background", list("background")},
        {"mirror h", check("mirrorHorizontal")},
        {"mirror v", check("mirrorVertical")},
        {"rotation", list("rotation")},
        {"scaling", list("scaling")},
        // "推荐设置": the photo's histogram, then the recommended options.
        {"recommended", [&dialog] { dialog.Recommend(); }},
    };

    std::map<std::string, std::vector<double>> times;
    double worst = 0;
    for (int round = 0; round < rounds; ++round)
        for (const auto& [name, move] : moves)
            for (int step = 0; step < 5; ++step) {
                start = std::chrono::steady_clock::now();
                move();
                const double ms = MsSince(start);
                times[name].push_back(ms);
                worst = std::max(worst, ms);
            }

    std::printf("%-16s %8s %8s %6s\n", "option", "median", "worst", "moves");
    for (const auto& [name, move] : moves) {
        const auto& t = times[name];
        std::printf("%-16s %6.1f ms %6.1f ms %6zu\n", name.c_str(), Median(t),
                    *std::max_element(t.begin(), t.end()), t.size());
    }
    std::printf("worst change of one option: %.1f ms (goal: at most %.0f ms) %s\n", worst, kGoalMs,
                worst <= kGoalMs ? "met" : "NOT MET");
    return 0;
}
