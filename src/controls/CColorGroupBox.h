// A group box whose caption colour and font the program sets at run time: the
// form's "通讯参数" and "写入控制". Like a Windows group box it takes no mouse
// input, so the controls it frames receive the clicks.
#pragma once

#include <QGroupBox>

namespace velmora {

class CColorGroupBox : public QGroupBox {
    Q_OBJECT

  public:
    explicit CColorGroupBox(const QString& title, QWidget* parent = nullptr);

    void SetTextColour(unsigned colour);  // 0x00BBGGRR
    unsigned TextColour() const { return textColour_; }

  private:
    unsigned textColour_;
};

}  // namespace velmora
