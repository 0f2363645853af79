// Dialog units: positions and sizes of a dialog template, converted into
// pixels with the base units of the dialog's font as Windows does it. The
// horizontal base unit is the average width of the Latin letters, the vertical
// one the character height; a dialog unit is a quarter of the first and an
// eighth of the second.
#pragma once

#include <QFont>
#include <QRect>

namespace velmora {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }

    int X(int units) const;  // horizontal units to pixels
    int Y(int units) const;  // vertical units to pixels
    QRect Rect(int x, int y, int width, int height) const;

  private:
    int baseX_;
    int baseY_;
};

}  // namespace velmora
