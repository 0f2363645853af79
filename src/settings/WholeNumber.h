#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

// A whole number typed by a person (a command-line option, a console
// command): all of the text is digits of the base, nothing else (no sign, no
// blanks, no "0x"), and the value lies within [min, max]. Anything else is
// refused, so a typing error is never read as some other number. 64 bits on
// every system (a long has 32 on Windows), so a text means the same number
// everywhere.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max, int base = 10);

}  // namespace velmora
