// The options "转换图片" starts with: those it was last closed with by 确定,
// kept in config.ini in a section of their own.
#pragma once

#include <optional>
#include <string>

#include "logo/ConvertOptions.h"
#include "write/FormState.h"

namespace velmora {

// Nothing when no option is saved yet; else a missing or unreadable value
// gives that option's default.
std::optional<logo::ConvertOptions> ReadConvertOptions(const std::string& configPath);

// True when every value was written; the form hears of the outcome.
bool SaveConvertOptions(FormState& form, const logo::ConvertOptions& options);

}  // namespace velmora
