// The window's choice of how a MODBUS reply ends: a checkable entry below the
// three of the form's "编辑" menu, which sets the port's rule and saves it.
#include "app/ReplyEndChoice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "GuiTestApp.h"
#include "ScopedEnv.h"
#include "form/CTolvaneView.h"
#include "hart/tagHartComm.h"
#include "modbus/CAsyncSerialPort.h"
#include "settings/ConfigFile.h"

namespace velmora {
namespace {

TEST(ReplyEndChoice, TheEntryBelowTheEditMenuSetsThePortsRuleAndSavesIt) {
    test::GuiApp();
    test::TempDir dir;
    const std::string config = dir / "config.ini";
    modbus::CAsyncSerialPort modbusPort;
    hart::tagHartComm hartPort;
    CTolvaneView view(modbusPort, hartPort);
    QMenu& menu = *view.ContextMenu();
    QAction* entry = AddReplyEndChoice(menu, modbusPort, config);

    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("剪切(&T)\tCtrl+X"));
    EXPECT_TRUE(actions[3]->isSeparator());
    EXPECT_EQ(actions[4], entry);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(entry->isChecked()) << "gap is the default";
    EXPECT_TRUE(entry->text().contains(QStringLiteral("更快")));
    EXPECT_TRUE(entry->text().contains(QStringLiteral("试用")));

    entry->trigger();
    EXPECT_EQ(modbusPort.replyEnd.load(), modbus::ReplyEndRule::Length);
    EXPECT_EQ(ReadConfigValue("MODBUS", "REPLY_END", config), "length");
    entry->trigger();
    EXPECT_EQ(modbusPort.replyEnd.load(), modbus::ReplyEndRule::Gap);
    EXPECT_EQ(ReadConfigValue("MODBUS", "REPLY_END", config), "gap");

    // The window of the next start, whose port took "length" from config.ini.
    modbusPort.replyEnd = modbus::ReplyEndRule::Length;
    QMenu next;
    EXPECT_TRUE(AddReplyEndChoice(next, modbusPort, config)->isChecked());
}

}  // namespace
}  // namespace velmora
