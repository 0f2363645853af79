#include "controls/FormPalette.h"

namespace velmora {

QPalette FormPalette() {
    // From the button colour Qt works out the rest of a light palette: black
    // text, white bases, and the disabled group.
    QPalette palette(QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x6D, 0x6D, 0x6D));
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
    return palette;
}

}  // namespace velmora
