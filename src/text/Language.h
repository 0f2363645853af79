// The language of every text the tool shows or prints: Simplified Chinese,
// the system's own texts, unless English is chosen (config.ini [UI]
// LANGUAGE, --lang, the window's menu). Machine-readable output never
// depends on it.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::text {

enum class Language { kChinese, kEnglish };

// The language texts are shown in now; any thread may read it.
Language CurrentLanguage();
void SetLanguage(Language language);

// What a setting or --lang may say: a language, or "auto" (the system's).
enum class LanguageChoice { kChinese, kEnglish, kAuto };

// "zh_CN", "en" or "auto" (as config.ini and --lang spell them); nothing for
// anything else.
std::optional<LanguageChoice> ParseLanguageChoice(std::string_view word);
std::string_view LanguageChoiceWord(LanguageChoice choice);

// The language of a locale name as the system gives it ("en_US.UTF-8",
// "zh_CN.UTF-8", "C", "en-GB"): English for an English locale, Chinese for
// any other (the default, "C" and an empty name included).
Language LanguageOfLocale(std::string_view locale);

// A choice made definite: auto takes the system's locale name.
Language Resolve(LanguageChoice choice, std::string_view systemLocale);

}  // namespace velmora::text
