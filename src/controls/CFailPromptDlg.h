// The prompt after a failed single write (or a failed board of an automatic
// run that goes on past failures): names the protocol and the serial port
// that were used and asks the operator to check them. Modal, without an
// owner window; OK, Enter, Escape and the close box all just close it.
#pragma once

#include <QDialog>

namespace velmora {

class CColorStaticST;

class CFailPromptDlg : public QDialog {
    Q_OBJECT

  public:
    // portNumber: the COM number; only its low 8 bits are shown.
    CFailPromptDlg(int protocol, int portNumber, bool automaticRun = false,
                   QWidget* parent = nullptr);

    int Protocol() const { return protocol_; }
    int PortNumber() const { return portNumber_; }

  private:
    int protocol_;
    int portNumber_;
    CColorStaticST* message_;
};

}  // namespace velmora
