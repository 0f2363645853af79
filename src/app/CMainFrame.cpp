#include "app/CMainFrame.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <atomic>

#include "app/LanguageMenu.h"
#include "controls/QtText.h"
#include "form/CTolvaneView.h"
#include "form/JobControl.h"
#include "procedures/WriteCommands.h"

namespace velmora {

namespace {
std::atomic<int> sizeEventCount{0};
constexpr int kCentredSizeEvents = 5;
}  // namespace

int CMainFrame::SizeEventCount() {
    return sizeEventCount.load();
}

CMainFrame::CMainFrame(CTolvaneView* view) : view_(view), scroller_(new QScrollArea(this)) {
    // No sizing border and no maximize box: minimize and close only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The form at its own size; where the frame is as large, no scroll bar
    // shows and the window looks as if the form were all there is.
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(false);
    scroller_->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the form's controls
    scroller_->setWidget(view_);
    setCentralWidget(scroller_);
    // The menu of the production job above the form, and the language's.
    menuBar()->addMenu(view_->Jobs().Menu());
    LanguageSwitch languageSwitch;
    languageSwitch.configPath = [view] { return view->Form().configPath; };
    languageSwitch.busy = [] { return AnyWriterRunning(); };
    languageSwitch.refuse = [view](const std::string& text) {
        view->Seam().MessageBox(BoxKind::Form, text);
    };
    languageSwitch.retranslate = [this] { Retranslate(); };
    menuBar()->addMenu(MakeLanguageMenu(this, std::move(languageSwitch)));
    // The frame fits the form and its menu bar.
    setFixedSize(view_->size() + QSize(0, MenuHeight()));
    FitToScreen();
}

QSize CMainFrame::FittedClientSize(const QSize& form, const QRect& available,
                                   const QMargins& decoration, int scrollBarExtent) {
    const QSize room = available.size().shrunkBy(decoration);
    const bool wide = form.width() > room.width();
    const bool tall = form.height() > room.height();
    if (!wide && !tall) return form;
    // A scroll bar takes its room from across it: the other way grows by it
    // where the screen allows, or scrolls as well.
    return {std::min(form.width() + (tall ? scrollBarExtent : 0), room.width()),
            std::min(form.height() + (wide ? scrollBarExtent : 0), room.height())};
}

QMargins CMainFrame::Decoration() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

int CMainFrame::MenuHeight() const {
    return menuBar()->sizeHint().height();
}

void CMainFrame::FitInto(const QRect& available) {
    // The menu bar takes its height off the top; the rest is the form's.
    const int menu = MenuHeight();
    const QSize fitted =
        FittedClientSize(view_->size(), available.adjusted(0, menu, 0, 0), Decoration(),
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QSize whole = fitted + QSize(0, menu);
    if (whole != size()) setFixedSize(whole);
}

void CMainFrame::FitToScreen() {
    // The window manager's decoration is known once the frame is shown, and
    // the screen may change with a move: both come with size and move events.
    // The frame is fitted again only when one of them has changed.
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QMargins decoration = Decoration();
    if (available == fittedArea_ && decoration == fittedDecoration_) return;
    fittedArea_ = available;
    fittedDecoration_ = decoration;
    FitInto(available);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitToScreen();
    if (++sizeEventCount > kCentredSizeEvents) return;
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QRect frame = frameGeometry();
    move(CentredPosition(whole, screen->availableGeometry(), frame.size()));
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitToScreen();
}

QPoint CMainFrame::CentredPosition(const QRect& screen, const QRect& available,
                                   const QSize& frame) {
    // Centred on the screen; a frame larger than the free area keeps its
    // title bar and top-left corner on it.
    const int left = screen.x() + (screen.width() - frame.width()) / 2;
    const int top = screen.y() + (screen.height() - frame.height()) / 2;
    return {std::max(left, available.x()), std::max(top, available.y())};
}

void CMainFrame::Retranslate() {
    view_->Retranslate();  // the form's texts, its menus', and its banner's
    for (QMenu* menu : findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        RetranslateKeyed(menu);
    setWindowTitle(view_->Jobs().Caption());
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
