/*
 * Turns Windows font requests into pixel-sized QFonts. Both sizing functions register the
 * substitutes before building a font, so that measuring sees the substituted face; the group
 * caption takes its height from the cell sizing, then adjusts only its width.
 */
#include "controls/WindowsFont.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace velmora {

void InstallFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
        const QString sans = QStringLiteral("Liberation Sans");
        QFont::insertSubstitutions(QStringLiteral("Microsoft Sans Serif"), {sans, cjk});
        QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"), {sans, cjk});
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                                   {QStringLiteral("Liberation Serif"), cjk});
    });
}

QFont DialogFont(const QString& family, int points, int weight) {
    InstallFontSubstitutes();
    QFont font(family);
    // Adding 36, half the divisor, rounds to the nearest pixel: 11 points give 1092 / 72 = 15, not
    // 14.
    font.setPixelSize((points * 96 + 36) / 72);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont CellHeightFont(const QString& family, int cellHeight, int weight) {
    InstallFontSubstitutes();
    QFont font(family);
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Measure the cell of a large em and scale: the ratio of cell to em is a
    // property of the face.
    constexpr int kProbeEm = 1000;
    font.setPixelSize(kProbeEm);
    const qreal cell = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    // A probe cell of 1150 turns height 23 into em 20.
    const int em =
        cell > 0 ? static_cast<int>(std::lround(cellHeight * kProbeEm / cell)) : cellHeight;
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(em > 0 ? em : 1);
    return font;
}

QFont GroupCaptionFont() {
    QFont font = CellHeightFont(QStringLiteral("Microsoft Sans Serif"), 23, 900);
    const int naturalWidth = QFontMetrics(font).averageCharWidth();
    // Stretch is a percentage, hence 9 * 100: a natural width of 12 gives 75.
    if (naturalWidth > 0) font.setStretch(std::clamp(900 / naturalWidth, 1, 4000));
    return font;
}

}  // namespace velmora
