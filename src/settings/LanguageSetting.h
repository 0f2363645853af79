// The language the tool starts in: --lang when given, else config.ini's
// [UI] LANGUAGE, else Simplified Chinese; "auto" follows the system's locale.
#pragma once

#include <optional>
#include <string>

#include "text/Language.h"

namespace velmora {

// LANGUAGE as config.ini holds it; nothing when it is missing or not one of
// the words text::ParseLanguageChoice takes.
std::optional<text::LanguageChoice> SavedLanguageChoice(const std::string& configPath);

// The language of option (--lang), else of the saved choice, else Chinese.
text::Language ChosenLanguage(std::optional<text::LanguageChoice> option,
                              const std::string& configPath);

// Stores choice as LANGUAGE; false when config.ini cannot be written.
bool SaveLanguageChoice(text::LanguageChoice choice, const std::string& configPath);

}  // namespace velmora
