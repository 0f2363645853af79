/*
 * Turns the saved word into a language choice and back, reading and writing under the same section
 * and key, and keeps nothing between calls.
 */
#include "settings/LanguageSetting.h"

#include "platform/SystemLocale.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {

std::optional<text::LanguageChoice> SavedLanguageChoice(const std::string& configPath) {
    return text::ParseLanguageChoice(ReadConfigValue(kSectionUi, kKeyLanguage, configPath));
}

text::Language ChosenLanguage(std::optional<text::LanguageChoice> option,
                              const std::string& configPath) {
    // The config file is read only when no option is given; a missing or unknown word leaves
    // choice empty for value_or below.
    const auto choice = option ? option : SavedLanguageChoice(configPath);
    return text::Resolve(choice.value_or(text::LanguageChoice::kChinese),
                         platform::SystemLocaleName());
}

bool SaveLanguageChoice(text::LanguageChoice choice, const std::string& configPath) {
    return WriteConfigValue(kSectionUi, kKeyLanguage, configPath,
                            std::string(text::LanguageChoiceWord(choice)));
}

}  // namespace velmora
