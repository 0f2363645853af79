/*
 * Turns bytes into hexadecimal text, high half first, and reads such text back; only text without
 * separators and in the same letter case reads back.
 */
#include "records/Hex.h"

namespace velmora::records {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

int DigitOf(char c, HexCase letters) {
    if (c >= '0' && c <= '9') return c - '0';
    const char a = letters == HexCase::kLower ? 'a' : 'A';
    // Only the requested case is accepted: with kLower, 'b' gives 11 while 'B' falls through to
    // -1.
    if (c >= a && c <= a + 5) return c - a + 10;
    return -1;
}

}  // namespace

std::string HexOf(std::span<const std::uint8_t> bytes, HexCase letters,
                  std::string_view separator) {
    const char* digits = letters == HexCase::kLower ? kLowerDigits : kUpperDigits;
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view text, HexCase letters) {
    // An even length keeps text[i + 1] in range below; empty text passes and gives an empty
    // vector, not nullopt.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = DigitOf(text[i], letters);
        const int low = DigitOf(text[i + 1], letters);
        // One bad digit, a separator included, discards the bytes already read.
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace velmora::records
