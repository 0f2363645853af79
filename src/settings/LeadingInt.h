#pragma once

#include <string_view>

namespace velmora {

// The number at the start of text, read as the C library's atoi reads it:
// leading white space, an optional sign, then decimal digits up to the first
// other character. No digits gives 0. Out of range clamps to INT_MIN/INT_MAX
// (as on Windows) instead of being undefined.
int LeadingInt(std::string_view text);

}  // namespace velmora
