/*
 * Joins lines with one space, adding none at the start or after a space: "a\n\nb" gives "a b".
 */
#include "write/OneLine.h"

namespace velmora {

std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace velmora
