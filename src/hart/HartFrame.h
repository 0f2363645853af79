// HART request frames as the master sends them: preambles, delimiter, address,
// command, byte count, data and the check byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::hart {

inline constexpr std::uint8_t kPreambleByte = 0xFF;
inline constexpr std::uint8_t kShortFrameDelimiter = 0x02;  // master to device, polling address
inline constexpr std::uint8_t kLongFrameDelimiter = 0x82;   // master to device, unique address
// The master bit and the burst bit of the first unique-address byte: a
// secondary master sends both as 0.
inline constexpr std::uint8_t kAddressFlagBits = 0xC0;
// A frame length is an 8-bit count: 5 preambles, delimiter, 5 address bytes,
// command, byte count and check byte leave 241 bytes for data.
inline constexpr std::size_t kMaxRequestData = 241;

using UniqueAddress = std::array<std::uint8_t, 5>;

// XOR of the bytes: the check byte over delimiter .. last data byte.
std::uint8_t CheckByte(std::span<const std::uint8_t> bytes);

// The request frame: preambleCount 0xFF bytes; the long delimiter and the
// unique address (first byte with the master and burst bits cleared) when
// longAddress is set, else the short delimiter and the polling address; the
// command; the byte count; the data; the check byte.
std::vector<std::uint8_t> BuildRequestFrame(std::size_t preambleCount, bool longAddress,
                                            std::uint8_t pollingAddress,
                                            const UniqueAddress& uniqueAddress,
                                            std::uint8_t command,
                                            std::span<const std::uint8_t> data);

}  // namespace velmora::hart
