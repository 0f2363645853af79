/*
 * Holds the caption colour as a number and copies it into the palette, where the style finds it
 * when drawing.
 */
#include "controls/CColorGroupBox.h"

#include <QPalette>

#include "controls/WinColour.h"

namespace velmora {

CColorGroupBox::CColorGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), textColour_(ToWinColour(palette().color(QPalette::WindowText))) {
    // Qt withholds mouse events from child widgets too, so framed controls must be siblings of the
    // box, not its children.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CColorGroupBox::SetTextColour(unsigned colour) {
    textColour_ = colour & 0xFFFFFF;
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Styles take the caption colour from one or the other role.
        p.setColor(group, QPalette::WindowText, FromWinColour(textColour_));
        p.setColor(group, QPalette::Text, FromWinColour(textColour_));
    }
    setPalette(p);
    update();
}

}  // namespace velmora
