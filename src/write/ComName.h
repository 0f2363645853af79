// The names of COM entries as the form shows and saves them.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// "COM12" -> "12": the letters C, O and M taken off both ends (so "3" and
// "MOC3" give "3" too).
std::string StripComLetters(std::string_view text);

// The COM number of an entry's text: "COM3", "3" and "MOC3" all give 3; the
// digits are read as atoi reads them (no digits: 0).
int ComNumberOf(std::string_view text);

}  // namespace velmora
