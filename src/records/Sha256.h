// SHA-256 (FIPS 180-4) of a byte string, as lower-case hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velmora::records {

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace velmora::records
