// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::records {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// The short code of a checksum, as a person reads it off a work order: its
// first eight hex digits, upper case, in two groups ("3FA2-91C0").
std::string ShortCode(std::string_view sha256Hex);

}  // namespace velmora::records
