// Fonts asked for by their Windows names and sizes. fontconfig has none of the
// Windows faces; the Latin substitutes (Liberation) keep the metrics close to
// the originals, and WenQuanYi supplies the Chinese glyphs.
#pragma once

#include <QFont>
#include <QString>

namespace velmora {

// Registers the substitutes of "Microsoft Sans Serif", "MS Shell Dlg" and
// "Times New Roman" once per process; every function below calls it first.
void InstallFontSubstitutes();

// A dialog font given in points, as a dialog template names it. Windows sizes
// dialogs at 96 dots per inch whatever the screen, and so do we, so that the
// layout in pixels is the same on every display.
QFont DialogFont(const QString& family, int points, int weight = 400);

// A font given, as Windows takes a positive height, by its character cell
// height (ascent plus descent) in pixels, not by its em size.
QFont CellHeightFont(const QString& family, int cellHeight, int weight = 400);

// The heavy caption font of the form's group boxes: "Microsoft Sans Serif" of
// cell height 23, average width 9, weight 900.
QFont GroupCaptionFont();

}  // namespace velmora
