// The gang window: the gang form in a frame captioned "Velmora V2.0 多工位".
// On a screen too small for the form (a large scale factor) the form scrolls
// inside the frame, so that every tile can be reached.
#pragma once

#include <QMainWindow>

namespace velmora {

class GangView;

class GangFrame : public QMainWindow {
    Q_OBJECT

  public:
    explicit GangFrame(GangView* view);

    GangView* View() const { return view_; }
    // Sizes the frame to the form, within the free area of its screen.
    void FitToScreen();

  protected:
    // As the main window's: every station finishes the board in hand, then
    // the window closes; further requests meanwhile are refused, never waited
    // on.
    void closeEvent(QCloseEvent* event) override;

  private:
    GangView* view_;
};

}  // namespace velmora
