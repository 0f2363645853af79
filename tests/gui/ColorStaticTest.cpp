// The colour static and the colour group box: what they draw, not how they
// store it.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <memory>

#include "GuiTestApp.h"
#include "controls/CColorGroupBox.h"
#include "controls/CColorStaticST.h"
#include "controls/WinColour.h"
#include "controls/WindowsFont.h"

namespace velmora {
namespace {

// Compares single pixels of grabbed widgets with expected colours, after checking the colour
// numbers themselves. Each fixture test starts with a fresh, shown parent widget and one label
// inside it; setters change the label or a group box, and the next grab shows the effect. An event
// filter counts paints where a repaint itself must be seen.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // Returning false passes the event on, so the label still paints itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class ColorStaticTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::GuiApp();
        owner = std::make_unique<QWidget>();
        // Weight 700 is bold, so an inherited font can be told from the normal weight that
        // CreateTextFont gives.
        owner->setFont(DialogFont(QStringLiteral("Microsoft Sans Serif"), 10, 700));
        owner->resize(300, 200);
        label = new CColorStaticST(owner.get());
        label->setGeometry(10, 10, 120, 40);
        owner->show();
    }

    QRgb PixelAt(int x, int y) { return label->grab().toImage().pixel(x, y); }

    std::unique_ptr<QWidget> owner;
    QWidget& dialog() { return *owner; }
    CColorStaticST* label = nullptr;
};

TEST(WinColourTest, ByteOrderIsBlueGreenRed) {
    struct Case {
        // The lowest byte is red: 0x5AB400 splits into blue 0x5A = 90, green 0xB4 = 180 and red
        // 0x00 = 0.
        unsigned win;
        QColor rgb;
    } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},     {0x80FFFF, QColor(255, 255, 128)},
        {0x5AB400, QColor(0, 180, 90)},    {0x963296, QColor(150, 50, 150)},
        {0xC0DCC0, QColor(192, 220, 192)}, {0x000000, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromWinColour(c.win), c.rgb) << std::hex << c.win;
        EXPECT_EQ(ToWinColour(c.rgb), c.win) << std::hex << c.win;
    }
    // Only the low 24 bits name a colour.
    EXPECT_EQ(FromWinColour(0xFF0000FF), QColor(255, 0, 0));
}

TEST_F(ColorStaticTest, WithoutItsOwnFontDrawsWithTheDialogFont) {
    EXPECT_FALSE(label->HasOwnFont());
    EXPECT_EQ(label->font(), dialog().font());
    EXPECT_TRUE(label->font().bold());
}

TEST_F(ColorStaticTest, CreateTextFontGivesTimesNewRomanOfThatCellHeight) {
    // Heights go up, down and back to 30, so a call that kept an earlier font would fail.
    for (const int height : {36, 30, 50, 24, 30}) {
        label->CreateTextFont(height);
        const QFontMetrics metrics(label->font());
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), height, 1) << height;
        EXPECT_EQ(label->font().family(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(label->font().weight(), QFont::Normal);
    }
    EXPECT_TRUE(label->HasOwnFont());
    // The substitute is a real serif face, not a fallback sans.
    EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Liberation Serif"));
    // Only the control changed; its dialog keeps its font.
    EXPECT_TRUE(dialog().font().bold());
}

TEST_F(ColorStaticTest, DrawsItsColoursAsWindowsValues) {
    // Full blocks give solid areas of pure text colour, where thin strokes might leave only
    // blended edge pixels; centring keeps the corner at (1, 1) free for the background.
    label->setText(QStringLiteral("██"));
    label->setAlignment(Qt::AlignCenter);
    label->SetBackColour(0xC8C8C8);
    label->SetTextColour(0x963296);
    label->CreateTextFont(36);
    const QImage image = label->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(200, 200, 200));
    bool textInPurple = false;
    for (int y = 0; y < image.height() && !textInPurple; ++y)
        for (int x = 0; x < image.width() && !textInPurple; ++x)
            textInPurple = QColor(image.pixel(x, y)) == QColor(150, 50, 150);
    EXPECT_TRUE(textInPurple);
}

TEST_F(ColorStaticTest, SameBackColourTwiceStillRepaints) {
    label->SetBackColour(0x5AB400);
    // Paints still pending from show() and the first call are delivered here, before the counter
    // is installed, so that they are not counted.
    QApplication::processEvents();
    PaintCounter counter;
    label->installEventFilter(&counter);
    label->SetBackColour(0x5AB400);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    // grab() sends a paint event of its own, so the count has to be checked first.
    EXPECT_EQ(QColor(PixelAt(2, 2)), QColor(0, 180, 90));
}

TEST_F(ColorStaticTest, ParentsBackColourComesAfterTheControlsOwn) {
    label->SetBackColour(0x0000FF);
    label->SetParentBackColour(0xC8C8C8);
    EXPECT_EQ(QColor(PixelAt(2, 2)), QColor(200, 200, 200));
    // The control's own colour is kept and drawn again once the parent has no say.
    EXPECT_EQ(label->BackColour(), 0x0000FFu);
    // While the parent's colour is set, a new own colour is kept but not drawn; it appears after
    // the nullopt below as 255, 255, 128.
    label->SetBackColour(0x80FFFF);
    EXPECT_EQ(QColor(PixelAt(2, 2)), QColor(200, 200, 200));
    label->SetParentBackColour(std::nullopt);
    EXPECT_EQ(QColor(PixelAt(2, 2)), QColor(255, 255, 128));
}

TEST_F(ColorStaticTest, GroupBoxCaptionTakesItsColourAndLetsClicksThrough) {
    auto* group = new CColorGroupBox(QStringLiteral("通讯参数"), owner.get());
    group->setGeometry(10, 60, 250, 100);
    group->setFont(CellHeightFont(QStringLiteral("Microsoft Sans Serif"), 23, 900));
    group->SetTextColour(0x963296);
    // Added after its parent was shown, the group is still hidden; grab() renders it all the same.
    const QImage image = group->grab().toImage();
    int purple = 0;
    // The caption, about 23 pixels high, is looked for in the top 30 rows. Only exact matches
    // count, so blended edge pixels are left out.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < image.width(); ++x)
            purple += QColor(image.pixel(x, y)) == QColor(150, 50, 150);
    EXPECT_GT(purple, 20);
    EXPECT_TRUE(group->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(group->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace velmora
