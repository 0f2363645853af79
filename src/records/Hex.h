// Bytes as hexadecimal text and back: the one hex codec of the record (the
// checksums), the job files and the line trace. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::records {

enum class HexCase { kLower, kUpper };

// Two digits a byte ("0a1b"), the given separator between bytes ("0A 1B").
std::string HexOf(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::kLower,
                  std::string_view separator = {});

// The bytes of text, two digits of the given case a byte with nothing
// between them; nothing when text is anything else (so that one value has one
// text).
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view text,
                                                    HexCase letters = HexCase::kLower);

}  // namespace velmora::records
