// How late a loaded test machine may run a thread: two cores shared with
// other builds, the code slowed several times over by a sanitizer. An upper
// bound on an elapsed time leaves this much room beyond its ideal; the precise
// figures are the benchmarks'.
#pragma once

#include <cstdint>

namespace velmora::test {

inline constexpr int kLateMs = 1000;
inline constexpr std::int64_t kLateNs = std::int64_t{kLateMs} * 1'000'000;

}  // namespace velmora::test
