#pragma once

#include <optional>
#include <string_view>

namespace velmora {

// A whole number typed by a person (a command-line option, a console
// command): all of the text is digits of the base, nothing else (no sign, no
// blanks, no "0x"), and the value lies within [min, max]. Anything else is
// refused, so a typing error is never read as some other number.
std::optional<long> ParseWholeNumber(std::string_view text, long min, long max, int base = 10);

}  // namespace velmora
