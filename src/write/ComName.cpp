/*
 * Reduces the text of a COM entry to its digits and then to a number.
 */
#include "write/ComName.h"

#include "settings/LeadingInt.h"

namespace velmora {

std::string StripComLetters(std::string_view text) {
    const auto isComLetter = [](char c) { return c == 'C' || c == 'O' || c == 'M'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isComLetter(text[begin]))
        ++begin;
    // Stopping at begin makes a text of these letters alone, such as "COM", come out empty.
    while (end > begin && isComLetter(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

int ComNumberOf(std::string_view text) {
    return LeadingInt(StripComLetters(text));
}

}  // namespace velmora
