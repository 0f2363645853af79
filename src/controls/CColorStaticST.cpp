/*
 * Keeps the text and background colours as numbers and draws them through the label's palette. The
 * setters store a value and leave the rest to ApplyColours, which rebuilds the palette entries
 * from all the stored colours.
 */
#include "controls/CColorStaticST.h"

#include <QApplication>
#include <QPalette>

#include "controls/WinColour.h"
#include "controls/WindowsFont.h"

namespace velmora {

namespace {
// Until told otherwise the control takes the colours of its dialog.
QPalette DialogPalette(const QWidget* parent) {
    return parent != nullptr ? parent->palette() : QApplication::palette();
}
}  // namespace

CColorStaticST::CColorStaticST(QWidget* parent)
    : QLabel(parent),
      textColour_(ToWinColour(DialogPalette(parent).color(QPalette::ButtonText))),
      backColour_(ToWinColour(DialogPalette(parent).color(QPalette::Button))) {
    // A QLabel leaves its background unpainted by default; without this the Window colour set
    // below would not show.
    setAutoFillBackground(true);
    ApplyColours();
}

void CColorStaticST::CreateTextFont(int height) {
    setFont(CellHeightFont(QStringLiteral("Times New Roman"), height, 400));
    ownFont_ = true;
    update();
}

void CColorStaticST::SetTextColour(unsigned colour) {
    textColour_ = colour & 0xFFFFFF;
    ApplyColours();
}

void CColorStaticST::SetBackColour(unsigned colour) {
    backColour_ = colour & 0xFFFFFF;
    ApplyColours();
}

// Overrides the control's own background without losing it: with 0x00FF00 stored and 0xC0C0C0
// given here the label is grey, and an empty value turns it green again.
void CColorStaticST::SetParentBackColour(std::optional<unsigned> colour) {
    parentBackColour_ = colour;
    ApplyColours();
}

void CColorStaticST::ApplyColours() {
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, FromWinColour(textColour_));
        p.setColor(group, QPalette::Window, FromWinColour(DrawnBackColour()));
    }
    setPalette(p);
    // Repaint, background included, even when nothing changed.
    update();
}

}  // namespace velmora
