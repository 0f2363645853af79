/*
 * Gathers the digits in 64 bits, so that a number beyond the int range can be seen and clamped.
 */
#include "settings/LeadingInt.h"

#include <climits>
#include <cstdint>

namespace velmora {

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // 2147483648 must pass, as its negative is INT_MIN. Stopping above it keeps magnitude at
        // 21474836489 or less.
        if (magnitude > static_cast<std::int64_t>(INT_MAX) + 1) break;  // clamped below
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace velmora
