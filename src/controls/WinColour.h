// Colours as the form stores them: Windows colour values 0x00BBGGRR.
#pragma once

#include <QColor>

namespace velmora {

inline QColor FromWinColour(unsigned colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The alpha channel is dropped: a Windows colour value has none.
inline unsigned ToWinColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<unsigned>(rgb.red()) | static_cast<unsigned>(rgb.green()) << 8 |
           static_cast<unsigned>(rgb.blue()) << 16;
}

}  // namespace velmora
