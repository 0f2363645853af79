#include "app/CMainFrame.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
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
    move(whole.x() + (whole.width() - frame.width()) / 2,
         whole.y() + (whole.height() - frame.height()) / 2);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A close that arrives while the form waits for the automatic worker ends
    // that wait and is dropped; the window stays open for the next one.
    if (view_->Seam().TakeCloseRequest() || closing_) {
        event->ignore();
        return;
    }
    closing_ = true;
    // No worker may outlive the form: stop the automatic one and wait for all.
    view_->OnDestroy();
    event->accept();
}

}  // namespace velmora
