// The about box (dialog 100). Nothing in the running tool opens it: the frame
// has no menu.
#pragma once

#include <QDialog>

namespace velmora {

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace velmora
