// The failure prompt: its text, its look and the ways to close it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiTestApp.h"
#include "controls/CColorStaticST.h"
#include "controls/CFailPromptDlg.h"
#include "controls/DialogUnits.h"

namespace velmora {
namespace {

// Builds the prompt from a protocol number and a port, then checks it through child widgets looked
// up by object name. Text, colour and layout are read without a modal run; the last test uses
// exec(), which blocks, so timers queued beforehand do the answering. The fixture makes the
// application first, as Qt widgets cannot exist without it.
class FailPromptTest : public ::testing::Test {
  protected:
    void SetUp() override { test::GuiApp(); }
};

TEST_F(FailPromptTest, NamesProtocolAndPortInRed) {
    struct Case {
        // 0, 1 and 2 select MODBUS, HART and PROFIBUS PA; 7 lies outside them and is expected to
        // show as MODBUS.
        int protocol;
        // 259 is 0x103, whose low byte is 3, hence COM3.
        int port;
        const char* text;
    } cases[] = {
        {0, 3, "单次写入失败！\n\n通讯协议：MODBUS\n当前COM：COM3\n请检查仪表类型和串口设置！"},
        {1, 12, "单次写入失败！\n\n通讯协议：HART\n当前COM：COM12\n请检查仪表类型和串口设置！"},
        {2, 1,
         "单次写入失败！\n\n通讯协议：PROFIBUS PA\n当前COM：COM1\n请检查仪表类型和串口设置！"},
        {7, 4, "单次写入失败！\n\n通讯协议：MODBUS\n当前COM：COM4\n请检查仪表类型和串口设置！"},
        // Only the low 8 bits of the entry's number are shown.
        {0, 259, "单次写入失败！\n\n通讯协议：MODBUS\n当前COM：COM3\n请检查仪表类型和串口设置！"},
    };
    for (const Case& c : cases) {
        CFailPromptDlg prompt(c.protocol, c.port);
        auto* message = prompt.findChild<CColorStaticST*>(QStringLiteral("1015"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text().toStdString(), c.text);
        EXPECT_EQ(message->TextColour(), 0x0000FFu);
        EXPECT_TRUE(message->HasOwnFont());
        const QFontMetrics metrics(message->font());
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), 24, 1);
    }
}

TEST_F(FailPromptTest, IsLaidOutInDialogUnitsOfItsFont) {
    CFailPromptDlg prompt(0, 3);
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(prompt.parent(), nullptr);
    // Units come from the prompt's own font, so the expected pixels follow whatever font the
    // machine supplies.
    const DialogUnits du(prompt.font());
    EXPECT_EQ(prompt.size(), QSize(du.X(273), du.Y(154)));
    auto* ok = prompt.findChild<QPushButton*>(QStringLiteral("1"));
    auto* cancel = prompt.findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_EQ(ok->geometry(), du.Rect(90, 120, 93, 27));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    // A child of a hidden dialog is never visible, so without show() the next check would pass for
    // any button.
    prompt.show();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(prompt.findChild<QLabel*>(QStringLiteral("1015"))->geometry(),
              du.Rect(41, 27, 204, 88));
    // The five lines fit the message box: no red ink reaches its lower or
    // right edge, where a cut line would end.
    const QImage drawn = prompt.findChild<QLabel*>(QStringLiteral("1015"))->grab().toImage();
    // Strong red with little green counts as ink; a light background has high green and does not.
    // The corner pixel is looked at twice, which cannot matter when the sum must be 0.
    int inkAtEdge = 0;
    for (int x = 0; x < drawn.width(); ++x)
        inkAtEdge += QColor(drawn.pixel(x, drawn.height() - 1)).red() > 200 &&
                     QColor(drawn.pixel(x, drawn.height() - 1)).green() < 100;
    for (int y = 0; y < drawn.height(); ++y)
        inkAtEdge += QColor(drawn.pixel(drawn.width() - 1, y)).red() > 200 &&
                     QColor(drawn.pixel(drawn.width() - 1, y)).green() < 100;
    EXPECT_EQ(inkAtEdge, 0);
}

TEST_F(FailPromptTest, OkEnterEscapeAndCloseBoxEachEndTheModalRun) {
    // Key_Return is the main key and Key_Enter the keypad's, so both are tried.
    const std::function<void(CFailPromptDlg&)> closers[] = {
        [](CFailPromptDlg& d) { QTest::keyClick(&d, Qt::Key_Return); },
        [](CFailPromptDlg& d) { QTest::keyClick(&d, Qt::Key_Enter); },
        [](CFailPromptDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CFailPromptDlg& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        },
        [](CFailPromptDlg& d) { d.close(); },
    };
    // Differs from QDialog's Accepted (1) and Rejected (0), so the safety timer's result stands
    // apart.
    constexpr int kNotClosed = 99;
    for (std::size_t i = 0; i < std::size(closers); ++i) {
        CFailPromptDlg prompt(0, 3);
        // Queued before exec(), this fires inside the modal loop. With the prompt as context
        // object, a pending timer dies with it, so the 5 second one cannot reach a prompt that is
        // gone.
        QTimer::singleShot(0, &prompt, [&] {
            // The dialog runs modally at this point.
            EXPECT_EQ(QApplication::activeModalWidget(), &prompt) << i;
            closers[i](prompt);
        });
        // A safety net, so that a key that fails to close it fails the test
        // instead of hanging it.
        QTimer::singleShot(5000, &prompt, [&] { prompt.done(kNotClosed); });
        EXPECT_NE(prompt.exec(), kNotClosed) << "closer " << i;
    }
}

}  // namespace
}  // namespace velmora
