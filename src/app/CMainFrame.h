// The main window: a fixed-size frame with two menus (作业, the production
// job, and 语言 / Language) and neither tool bar nor status bar, holding the main form. It centres
// itself on the screen for its first five size events. On a screen whose free area is smaller than
// the form (a large scale factor on a small screen) the frame takes the free area and the form,
// unchanged, scrolls inside it, so that every control can be reached.
#pragma once

#include <QMainWindow>

class QScrollArea;

namespace velmora {

class CTolvaneView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    explicit CMainFrame(CTolvaneView* view);

    CTolvaneView* View() const { return view_; }
    QScrollArea* Scroller() const { return scroller_; }
    // Size events of the frame so far, process-wide.
    static int SizeEventCount();
    // Where a frame of the given outer size goes on a screen with the given
    // whole and available (free of panels) areas.
    static QPoint CentredPosition(const QRect& screen, const QRect& available, const QSize& frame);
    // The inside of the frame for a form of the given size, on a free area
    // of the screen, with the window manager's decoration around the frame:
    // the form's size when it fits, else as much of it as fits, with room for
    // the scroll bars (of the given extent) that reach the rest.
    static QSize FittedClientSize(const QSize& form, const QRect& available,
                                  const QMargins& decoration, int scrollBarExtent);
    // Sizes the frame for the given free area of its screen. The frame does
    // so by itself whenever its screen's free area or its decoration changes.
    void FitInto(const QRect& available);
    // Every text of the window (the form, the menus, the caption) in the
    // language now chosen: the menu "语言 / Language" calls it.
    void Retranslate();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QMargins Decoration() const;
    int MenuHeight() const;
    void FitToScreen();

    CTolvaneView* view_;
    QScrollArea* scroller_;
    // The free area and decoration the frame was last fitted to by itself.
    QRect fittedArea_;
    QMargins fittedDecoration_;
};

}  // namespace velmora
