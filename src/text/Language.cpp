/*
 * Keeps the language in use for the whole process and works out which one it should be. A
 * setting's word becomes a LanguageChoice, and Resolve turns that, with the system's locale name,
 * into a definite Language. Resolve only returns its result; SetLanguage alone changes the current
 * one.
 */
#include "text/Language.h"

#include <atomic>

namespace velmora::text {

namespace {

std::atomic<Language> current{Language::kChinese};

}  // namespace

Language CurrentLanguage() {
    // Relaxed order is enough: the value stands alone and announces no other data.
    return current.load(std::memory_order_relaxed);
}

void SetLanguage(Language language) {
    current.store(language, std::memory_order_relaxed);
}

std::optional<LanguageChoice> ParseLanguageChoice(std::string_view word) {
    if (word == "zh_CN") return LanguageChoice::kChinese;
    if (word == "en") return LanguageChoice::kEnglish;
    if (word == "auto") return LanguageChoice::kAuto;
    return std::nullopt;
}

std::string_view LanguageChoiceWord(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::kEnglish:
            return "en";
        case LanguageChoice::kAuto:
            return "auto";
        case LanguageChoice::kChinese:
            break;
    }
    return "zh_CN";
}

Language LanguageOfLocale(std::string_view locale) {
    // A third character must be a separator, so "en_US" is English but "eng" is not.
    const bool english = locale.size() >= 2 && (locale[0] == 'e' || locale[0] == 'E') &&
                         (locale[1] == 'n' || locale[1] == 'N') &&
                         (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' ||
                          locale[2] == '.' || locale[2] == '@');
    return english ? Language::kEnglish : Language::kChinese;
}

Language Resolve(LanguageChoice choice, std::string_view systemLocale) {
    switch (choice) {
        case LanguageChoice::kEnglish:
            return Language::kEnglish;
        case LanguageChoice::kAuto:
            return LanguageOfLocale(systemLocale);
        case LanguageChoice::kChinese:
            break;
    }
    return Language::kChinese;
}

}  // namespace velmora::text
