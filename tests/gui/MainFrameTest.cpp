// The main frame: fixed size, no maximize box, centred for its first five
// size events, kept on the free area of the screen when larger than it.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>

#include "GuiTestApp.h"
#include "ScopedEnv.h"
#include "app/CMainFrame.h"
#include "form/CTolvaneView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"

namespace velmora {
namespace {

class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        view = new CTolvaneView(modbusPort, hartPort);
        frame = std::make_unique<CMainFrame>(view);
        view->Form().moduleDir = dir.Path().string() + "/";
        view->Form().configPath = dir / "config.ini";
        view->OnInitialUpdate();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, 20000));
    }

    // Centred on the screen, the top-left corner kept on its free area.
    QPoint Centred() const {
        const QRect screen = frame->screen()->geometry();
        const QRect available = frame->screen()->availableGeometry();
        const QRect outer = frame->frameGeometry();
        return {std::max(available.x(), screen.x() + (screen.width() - outer.width()) / 2),
                std::max(available.y(), screen.y() + (screen.height() - outer.height()) / 2)};
    }

    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    CTolvaneView* view = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, FixedSizeWithTheJobAndLanguageMenusAndNoOtherBars) {
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(frame->findChild<QToolBar*>(), nullptr);
    EXPECT_EQ(frame->findChild<QStatusBar*>(), nullptr);
    const QMenuBar* menu = frame->findChild<QMenuBar*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("作业"));
    EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("语言 / Language"));
}

TEST_F(MainFrameTest, CentredForTheFirstFiveSizeEventsOnly) {
    // The count is process-wide; earlier frames of this executable may have
    // used some. The frame's outer size is known only once it is shown.
    if (CMainFrame::SizeEventCount() < 5) {
        frame->move(0, 0);
        QResizeEvent resize(frame->size(), frame->size());
        QApplication::sendEvent(frame.get(), &resize);
        EXPECT_EQ(frame->pos(), Centred());
    }
    // Size events until five have passed, then one more after a move.
    while (CMainFrame::SizeEventCount() < 5) {
        QResizeEvent resize(frame->size(), frame->size());
        QApplication::sendEvent(frame.get(), &resize);
    }
    frame->move(Centred() + QPoint(40, 30));
    const QPoint moved = frame->pos();
    QResizeEvent resize(frame->size(), frame->size());
    QApplication::sendEvent(frame.get(), &resize);
    EXPECT_EQ(frame->pos(), moved);
}

// Where the form fits, the frame is the form: its size, its every pixel.
// Where it does not (QT_SCALE_FACTOR=2 on a 1280 x 1024 screen leaves 640 x
// 512), the frame keeps to the free area and the form, unchanged, scrolls in
// it: every control can be brought into view.
TEST_F(MainFrameTest, TheFormFitsTheFreeAreaOrScrollsInIt) {
    const QSize form = view->size();
    frame->FitInto(QRect(0, 0, 4000, 3000));
    QTest::qWait(50);
    EXPECT_EQ(frame->size(), form + QSize(0, frame->menuBar()->height()));
    EXPECT_FALSE(frame->Scroller()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(frame->Scroller()->verticalScrollBar()->isVisible());
    EXPECT_EQ(frame->Scroller()->size(), form);
    EXPECT_EQ(frame->grab(frame->Scroller()->geometry()).toImage(), view->grab().toImage());

    const QRect small(0, 0, 640, 512);
    frame->FitInto(small);
    QTest::qWait(50);
    EXPECT_EQ(view->size(), form);
    EXPECT_LE(frame->frameGeometry().width(), small.width());
    EXPECT_LE(frame->frameGeometry().height(), small.height());
    QScrollArea* scroller = frame->Scroller();
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    const QRect seen = scroller->viewport()->rect();
    for (const ControlId id : {kStopButton, kProgressBar, kCounter, kProtocolBox, kPathEdit}) {
        QWidget* control = view->Control(id);
        scroller->ensureWidgetVisible(control, 0, 0);
        const QRect at(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
        // Wholly, or as far as the area allows (the progress bar is wider).
        EXPECT_TRUE(at.width() > seen.width() ? seen.intersects(at) : seen.contains(at)) << id;
    }
    // The keyboard brings the control it goes to into view.
    scroller->ensureWidgetVisible(view->Control(kProtocolBox), 0, 0);
    view->Control(kAutoWriteButton)->setFocus();
    QTest::keyClick(view->Control(kAutoWriteButton), Qt::Key_Tab);  // round to the protocol box
    QWidget* protocol = view->Control(kProtocolBox);
    EXPECT_TRUE(protocol->hasFocus());
    EXPECT_TRUE(seen.contains(
        QRect(protocol->mapTo(scroller->viewport(), QPoint(0, 0)), protocol->size())));
}

TEST(MainFrameFit, TheFormsSizeWhenItFitsElseTheFreeAreaWithRoomForScrollBars) {
    const QSize form(852, 525);
    const QMargins openbox(1, 22, 1, 5);
    struct Case {
        QRect available;
        QMargins decoration;
        QSize expected;
    } cases[] = {
        {{0, 0, 1280, 1024}, openbox, form},
        {{0, 0, 854, 552}, openbox, form},  // just fits
        // QT_SCALE_FACTOR=2 on 1280 x 1024: too small both ways.
        {{0, 0, 640, 512}, openbox, {638, 485}},
        // Too narrow only: as high as the form and its scroll bar.
        {{0, 0, 800, 600}, {}, {800, 525 + 16}},
        {{0, 0, 800, 530}, {}, {800, 530}},  // then too low as well
        // Too low only, with a panel at the top.
        {{0, 28, 1280, 400}, openbox, {852 + 16, 373}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::FittedClientSize(form, c.available, c.decoration, 16), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST(MainFramePlacement, CentredUnlessLargerThanTheFreeArea) {
    struct Case {
        QRect screen, available;
        QSize frame;
        QPoint expected;
    } cases[] = {
        // Fits: centred on the whole screen.
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1000, 600}, {460, 240}},
        // A second screen to the right.
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, {1000, 600}, {2060, 212}},
        // Twice the size of a 1280 x 1024 screen's worth (QT_SCALE_FACTOR=2):
        // the title bar and the top-left corner stay on the free area.
        {{0, 0, 640, 512}, {0, 0, 640, 512}, {1704, 1050}, {0, 0}},
        // Wider only, with a panel at the top: below the panel, centred upright.
        {{0, 0, 1280, 1024}, {0, 28, 1280, 996}, {1704, 1000}, {0, 28}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::CentredPosition(c.screen, c.available, c.frame), c.expected)
            << c.frame.width() << "x" << c.frame.height();
}

}  // namespace
}  // namespace velmora
