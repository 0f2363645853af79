/*
 * Builds a menu of two exclusive entries and carries a pick through to the window. A pick runs
 * SwitchLanguage, which saves the choice, sets the language, reinstalls Qt's translators and has
 * the window redo its texts, in that order. The check marks are then set again from the language
 * in force. Both entries' handlers share one set of callbacks.
 */
#include "app/LanguageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <memory>

#include "app/QtTranslations.h"
#include "settings/LanguageSetting.h"

namespace velmora {

namespace {

// A click has already checked its entry by the time this runs, so after a refused switch this
// moves the mark back.
void CheckCurrent(QMenu* menu) {
    for (QAction* action : menu->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(text::CurrentLanguage()));
}

}  // namespace

bool SwitchLanguage(const LanguageSwitch& languageSwitch, text::Language language) {
    if (language == text::CurrentLanguage()) return true;
    if (languageSwitch.busy && languageSwitch.busy()) {
        if (languageSwitch.refuse) languageSwitch.refuse(kTextLanguageBusy);
        return false;
    }
    // Not kept when config.ini cannot be written: the window still changes.
    SaveLanguageChoice(language == text::Language::kEnglish ? text::LanguageChoice::kEnglish
                                                            : text::LanguageChoice::kChinese,
                       languageSwitch.configPath ? languageSwitch.configPath() : std::string());
    // Must precede the next two calls: InstallQtTranslations reads the current language to choose
    // what to install.
    text::SetLanguage(language);
    InstallQtTranslations();
    if (languageSwitch.retranslate) languageSwitch.retranslate();
    return true;
}

QMenu* MakeLanguageMenu(QWidget* parent, LanguageSwitch languageSwitch) {
    auto* menu = new QMenu(QString::fromUtf8(kLanguageMenuTitle), parent);
    menu->setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(menu);
    const auto shared = std::make_shared<LanguageSwitch>(std::move(languageSwitch));
    for (const auto& [language, name] :
         {std::pair{text::Language::kChinese, "简体中文"}, {text::Language::kEnglish, "English"}}) {
        QAction* action = menu->addAction(QString::fromUtf8(name));
        action->setCheckable(true);
        action->setData(static_cast<int>(language));
        group->addAction(action);
        // Connected to triggered, not toggled: setChecked in CheckCurrent does not emit it, so
        // correcting the marks starts no second switch.
        QObject::connect(action, &QAction::triggered, menu, [menu, shared, language = language] {
            SwitchLanguage(*shared, language);
            CheckCurrent(menu);
        });
    }
    CheckCurrent(menu);
    return menu;
}

}  // namespace velmora
