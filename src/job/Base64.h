// Base64 (RFC 4648, the standard alphabet, with padding), for the bytes a job
// file carries as text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::job {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// The bytes of text; nothing when it is not canonical Base64 (a character
// outside the alphabet, a length that is not a multiple of four, padding
// anywhere but at the end, or pad bits that are not zero), so that one byte
// string has one text.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace velmora::job
