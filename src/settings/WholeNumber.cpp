/*
 * Builds the number in one pass and gives up at the first character that is no digit of the base.
 */
#include "settings/WholeNumber.h"

namespace velmora {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max, int base) {
    // Digits end at 'f', hence the highest base of 16.
    if (text.empty() || base < 2 || base > 16) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        // Past max already: no need to read on (and no overflow).
        if (value > (max - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    // Tested last, since the leading digits of a good number may lie below min.
    if (value < min) return std::nullopt;
    return value;
}

}  // namespace velmora
