// "转换图片" on a 1280 x 1024 screen, at the scale this executable is built
// for (VELMORA_SCALE_FACTOR 1, or 2 as QT_SCALE_FACTOR=2 gives it, which
// leaves a free area of 640 x 512): the dialog keeps to the screen's free
// area. At 1 it shows whole with no scroll bar; at 2 what does not fit
// scrolls, the enlarged result is brought into view by clicks on the scroll
// bars, and 确定 and 取消 stay in view all along. Clicks land where an
// operator's would, through the dialog's window: a click at the place of
// 确定 takes the logo into the form.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <cstdlib>
#include <string>

#include "FormUnderTest.h"
#include "GuiTestApp.h"
#include "ModalHandler.h"
#include "NightScene.h"
#include "ScopedEnv.h"
#include "form/CTolvaneView.h"
#include "form/ConvertPictureDialog.h"
#include "write/LogoFrame.h"

namespace velmora {
namespace {

// Before the application is made: the offscreen platform with one screen of
// 1280 x 1024, at this executable's scale.
const bool kScreenSet = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELMORA_SCREEN_CONFIG, 1);
    ::setenv("QT_SCALE_FACTOR", std::to_string(VELMORA_SCALE_FACTOR).c_str(), 1);
    return true;
}();

using test::ModalHandler;

// A click at the middle of target, or at a point of it, delivered to the
// window it is in, as the operator's mouse delivers it: what gets it is
// whatever is shown there.
void ClickAt(QWidget* target, QPoint at) {
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, at));
}
void ClickAt(QWidget* target) {
    ClickAt(target, target->rect().center());
}

bool WhollyShown(QWidget* widget, QScrollArea* scroller) {
    const QRect at(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size());
    return scroller->viewport()->rect().contains(at);
}

bool WhollyInside(QWidget* widget, QWidget* dialog) {
    return widget->isVisible() &&
           dialog->rect().contains(QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size()));
}

// A click on the bar's groove just short of its far end: a page onwards.
void PageOn(QScrollBar* bar) {
    const int arrow = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    ClickAt(bar, bar->orientation() == Qt::Horizontal
                     ? QPoint(bar->width() - 2 * arrow, bar->height() / 2)
                     : QPoint(bar->width() / 2, bar->height() - 2 * arrow));
}

// The suite is named for the scale (ConvertDialogAtScale1, ...AtScale2), so
// that the two executables' tests are told apart.
#define VELMORA_JOINED(a, b) a##b
#define VELMORA_JOIN(a, b) VELMORA_JOINED(a, b)
#define CONVERT_DIALOG_SUITE VELMORA_JOIN(ConvertDialogAtScale, VELMORA_SCALE_FACTOR)

class CONVERT_DIALOG_SUITE : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kScreenSet);
        ASSERT_TRUE(test::NightScene().save(Path("night.png"), "PNG"));
        form = std::make_unique<test::FormUnderTest>(dir.Path());
        ASSERT_TRUE(form->WaitStarted());
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_EQ(screen->geometry(),
                  QRect(0, 0, 1280 / VELMORA_SCALE_FACTOR, 1024 / VELMORA_SCALE_FACTOR));
    }
    void TearDown() override { form.reset(); }

    QString Path(const char* name) const { return QString::fromStdString(dir / name); }

    QApplication& app = test::GuiApp();
    ModalHandler<QMessageBox> boxes{[this](QMessageBox* box) {
        said.push_back(box->text());
        box->buttons().front()->click();
    }};
    std::vector<QString> said;
    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    std::unique_ptr<test::FormUnderTest> form;
};

TEST_F(CONVERT_DIALOG_SUITE, KeepsToTheScreenAndEveryPartCanBeReached) {
    LogoFrame taken{};
    bool handled = false;
    ModalHandler<ConvertPictureDialog> operate([&](ConvertPictureDialog* dialog) {
        handled = true;
        // Whatever fails below, the dialog goes, so that the test ends.
        struct Closer {
            ConvertPictureDialog* dialog;
            ~Closer() {
                if (dialog->isVisible()) dialog->reject();
            }
        } closer{dialog};
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QRect free = dialog->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().width() << " x " << dialog->frameGeometry().height()
            << " on " << free.width() << " x " << free.height();

        auto* scroller = dialog->findChild<QScrollArea*>(QStringLiteral("scroller"));
        ASSERT_NE(scroller, nullptr);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        EXPECT_FALSE(scroller->isAncestorOf(ok));
        QScrollBar* across = scroller->horizontalScrollBar();
        QScrollBar* down = scroller->verticalScrollBar();
        auto* enlarged = dialog->findChild<QLabel*>(QStringLiteral("enlarged"));
        if (VELMORA_SCALE_FACTOR == 1) {
            EXPECT_FALSE(across->isVisible());
            EXPECT_FALSE(down->isVisible());
            EXPECT_TRUE(WhollyShown(enlarged, scroller));
            EXPECT_TRUE(WhollyShown(dialog->findChild<QWidget*>(QStringLiteral("mirrorVertical")),
                                    scroller));
        } else {
            // The result, right of the source, lies beyond the view at first.
            EXPECT_FALSE(WhollyShown(enlarged, scroller));
        }
        // Clicks on the scroll bars until the result shows whole.
        int clicks = 0;
        while (!WhollyShown(enlarged, scroller) && clicks < 20) {
            const QRect at(enlarged->mapTo(scroller->viewport(), QPoint(0, 0)), enlarged->size());
            PageOn(at.right() > scroller->viewport()->rect().right() ? across : down);
            ++clicks;
        }
        EXPECT_TRUE(WhollyShown(enlarged, scroller)) << clicks << " clicks";
        EXPECT_EQ(clicks > 0, VELMORA_SCALE_FACTOR == 2);
        EXPECT_TRUE(WhollyInside(ok, dialog));
        EXPECT_TRUE(WhollyInside(cancel, dialog));

        taken = dialog->Result().frame;
        ClickAt(ok);
        EXPECT_FALSE(dialog->isVisible());
    });
    form->view->SetFileChooser([this] { return Path("night.png"); });
    form->Click(kChooseBitmapButton);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(said.empty()) << said.front().toStdString();
    EXPECT_EQ(form->Get<QLineEdit>(kPathEdit)->text().toStdString(), dir / "night-logo.bmp");
    EXPECT_EQ(form->view->Form().job.logo, taken);
    EXPECT_NE(taken, LogoFrame{});
}

}  // namespace
}  // namespace velmora
