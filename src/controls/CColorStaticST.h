// A static text whose text colour, background colour and font the program sets
// at run time. The form's banner, counter, legend lamps and labels, and the
// failure prompt's message are of this kind.
#pragma once

#include <QLabel>
#include <optional>

namespace velmora {

class CColorStaticST : public QLabel {
    Q_OBJECT

  public:
    explicit CColorStaticST(QWidget* parent = nullptr);

    // Replaces the control's font by "Times New Roman" of the given character
    // cell height in pixels, normal weight. Until the first call the control
    // draws with its dialog's font.
    void CreateTextFont(int height);
    void SetTextColour(unsigned colour);  // 0x00BBGGRR
    void SetBackColour(unsigned colour);  // 0x00BBGGRR

    unsigned TextColour() const { return textColour_; }
    unsigned BackColour() const { return backColour_; }
    bool HasOwnFont() const { return ownFont_; }

    // The parent's say on the background, asked after the control's own (the
    // form paints its legend labels grey whatever the labels hold). Empty: the
    // control's own colour stands.
    void SetParentBackColour(std::optional<unsigned> colour);
    // The colour the control is drawn on.
    unsigned DrawnBackColour() const { return parentBackColour_.value_or(backColour_); }

  private:
    void ApplyColours();

    unsigned textColour_;
    unsigned backColour_;
    std::optional<unsigned> parentBackColour_;
    bool ownFont_ = false;
};

}  // namespace velmora
