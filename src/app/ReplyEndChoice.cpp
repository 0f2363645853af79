/*
 * Adds a checkable menu entry that mirrors the port's reply-end rule and, when toggled, changes
 * the rule on the port and saves it.
 */
#include "app/ReplyEndChoice.h"

#include <QAction>
#include <QMenu>

#include "controls/QtText.h"
#include "modbus/CAsyncSerialPort.h"
#include "procedures/ModbusLineSettings.h"
#include "text/Tr.h"

namespace velmora {

namespace {

constexpr const char* kEntryText = N_("MODBUS 回复按长度判断结束（更快，请先在该型号板卡上试用）");
constexpr const char* kEntryTip =
    N_("选中：回复的长度和校验完整即结束，不再等待 60 ms 静默，写入更快。\n"
       "未选中：回复在 60 ms 静默后结束（默认）。\n"
       "新的板卡型号请先试写，确认无误后再用于生产。");

}  // namespace

QAction* AddReplyEndChoice(QMenu& menu, modbus::CAsyncSerialPort& port,
                           const std::string& configPath) {
    menu.addSeparator();
    QAction* entry = menu.addAction(QString());
    SetKeyedText(entry, kEntryText, kEntryTip);
    entry->setCheckable(true);
    // Set before the connection below, so showing the present rule does not write it back to the
    // settings.
    entry->setChecked(port.replyEnd.load() == modbus::ReplyEndRule::Length);
    menu.setToolTipsVisible(true);
    // The port is held by reference and must outlive the menu; the path is copied.
    QObject::connect(entry, &QAction::toggled, &menu, [&port, configPath](bool length) {
        const modbus::ReplyEndRule rule =
            length ? modbus::ReplyEndRule::Length : modbus::ReplyEndRule::Gap;
        port.replyEnd = rule;
        SaveReplyEndRule(configPath, rule);
    });
    return entry;
}

}  // namespace velmora
