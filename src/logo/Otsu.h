// Otsu's threshold: the brightness that best splits a picture into two
// classes (largest variance between them).
#pragma once

#include <cstdint>
#include <span>

namespace velmora::logo {

// The threshold t (1..255) for "a dot where the brightness is below t". Where
// several splits are equally good (two levels far apart), the middle of them.
// A picture of one level gives 128.
int OtsuThreshold(std::span<const std::uint8_t> brightness);

}  // namespace velmora::logo
