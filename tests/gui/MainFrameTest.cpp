// The main frame: fixed size, no maximize box, centred for its first five
// size events, kept on the free area of the screen when larger than it.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->StartupFinished(); }, 10000));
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

TEST_F(MainFrameTest, FixedSizeWithoutMaximizeOrBars) {
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_EQ(frame->size(), view->size());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(frame->findChild<QToolBar*>(), nullptr);
    EXPECT_EQ(frame->findChild<QStatusBar*>(), nullptr);
    const QMenuBar* menu = frame->findChild<QMenuBar*>();
    EXPECT_TRUE(menu == nullptr || menu->actions().isEmpty());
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
