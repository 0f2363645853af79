// The main window: a fixed-size frame without menu, tool bar or status bar,
// holding the main form. It centres itself on the screen for its first five
// size events.
#pragma once

#include <QMainWindow>

namespace velmora {

class CTolvaneView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    explicit CMainFrame(CTolvaneView* view);

    CTolvaneView* View() const { return view_; }
    // Size events of the frame so far, process-wide.
    static int SizeEventCount();
    // Where a frame of the given outer size goes on a screen with the given
    // whole and available (free of panels) areas.
    static QPoint CentredPosition(const QRect& screen, const QRect& available, const QSize& frame);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    CTolvaneView* view_;
};

}  // namespace velmora
