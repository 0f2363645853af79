// The record's times: UTC with milliseconds, "2026-12-15T08:30:00.123Z", which
// sorts as text in time order.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::records {

// Milliseconds since 1970-01-01 UTC, by the system's calendar clock.
std::int64_t UtcNowMs();

std::string UtcTimestamp(std::int64_t msSinceEpoch);

}  // namespace velmora::records
