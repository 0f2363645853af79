#include "app/CMainFrame.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <atomic>

#include "form/CTolvaneView.h"

namespace velmora {

namespace {
std::atomic<int> sizeEventCount{0};
constexpr int kCentredSizeEvents = 5;
}  // namespace

int CMainFrame::SizeEventCount() {
    return sizeEventCount.load();
}

CMainFrame::CMainFrame(CTolvaneView* view) : view_(view) {
    // No sizing border and no maximize box: minimize and close only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setCentralWidget(view_);
    // The frame fits the form.
    setFixedSize(view_->size());
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (++sizeEventCount > kCentredSizeEvents) return;
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QRect frame = frameGeometry();
    move(CentredPosition(whole, screen->availableGeometry(), frame.size()));
}

QPoint CMainFrame::CentredPosition(const QRect& screen, const QRect& available,
                                   const QSize& frame) {
    // Centred on the screen; a frame larger than the free area keeps its
    // title bar and top-left corner on it.
    const int left = screen.x() + (screen.width() - frame.width()) / 2;
    const int top = screen.y() + (screen.height() - frame.height()) / 2;
    return {std::max(left, available.x()), std::max(top, available.y())};
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The window goes only once no worker uses the form. Until then the form
    // finishes the board in hand and closes the window itself; nothing waits
    // here, so further close requests are simply refused.
    if (!view_->ReadyToClose()) {
        event->ignore();
        return;
    }
    view_->OnDestroy();
    event->accept();
}

}  // namespace velmora
