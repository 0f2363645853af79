// A message text as one line of a log or a terminal: its line breaks become
// single spaces.
#pragma once

#include <string>

namespace velmora {

std::string OneLine(const std::string& text);

}  // namespace velmora
