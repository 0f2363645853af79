#include "gangview/GangFrame.h"

#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "gangview/GangView.h"

namespace velmora {

namespace {
// Room for the window manager's title bar and borders.
constexpr int kDecorationAllowance = 64;
// The frame's size where the screen has room: sixteen tiles on a 1280 x 1024
// screen, four rows of four.
constexpr int kDesignWidth = 1240;
constexpr int kDesignHeight = 940;
}  // namespace

GangFrame::GangFrame(GangView* view) : view_(view) {
    setWindowTitle(view_->Caption());
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(view_);
    setCentralWidget(scroller);
    FitToScreen();
}

void GangFrame::FitToScreen() {
    const QSize wanted = view_->minimumSizeHint().expandedTo(QSize(kDesignWidth, kDesignHeight));
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize room(available.width() - kDecorationAllowance / 4,
                     available.height() - kDecorationAllowance);
    resize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    move(available.center() - rect().center());
}

void GangFrame::closeEvent(QCloseEvent* event) {
    if (!view_->ReadyToClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace velmora
