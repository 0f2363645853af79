// The menu "语言 / Language" of both windows: Simplified Chinese or English,
// each entry in its own language so that either reader finds it. A choice
// is kept as [UI] LANGUAGE in config.ini and shown at once, without a
// restart; it is refused while a board is being written.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "text/Language.h"
#include "text/Tr.h"

class QMenu;
class QWidget;

namespace velmora {

inline constexpr const char* kLanguageMenuTitle = "语言 / Language";
inline constexpr const char* kTextLanguageBusy = N_("正在写入：请先停止，再切换语言。");

struct LanguageSwitch {
    // Where the choice is kept: config.ini's path when it is made.
    std::function<std::string()> configPath;
    // Whether a board is being written now: the switch waits for none.
    std::function<bool()> busy;
    // Tells the operator why the switch is refused (kTextLanguageBusy).
    std::function<void(const std::string&)> refuse;
    // Shows every text of the window again, in the language now chosen.
    std::function<void()> retranslate;
};

// The menu, its entry of the current language checked.
QMenu* MakeLanguageMenu(QWidget* parent, LanguageSwitch languageSwitch);

// Switches to language as the menu does; false, with the operator told why,
// when refused.
bool SwitchLanguage(const LanguageSwitch& languageSwitch, text::Language language);

}  // namespace velmora
