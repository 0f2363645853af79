// HART frames: the request as the master sends it (preambles, delimiter,
// address, command, byte count, data and the check byte) and the layout of a
// reply as the receiver keeps it, from its delimiter on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::hart {

inline constexpr std::uint8_t kPreambleByte = 0xFF;
// Delimiters: the short (polling address) kinds; the long (unique address)
// kinds have kLongAddressBit set as well.
inline constexpr std::uint8_t kBurstFrame = 0x01;           // burst-mode device to master
inline constexpr std::uint8_t kMasterToDeviceFrame = 0x02;  // a master's request
inline constexpr std::uint8_t kDeviceToMasterFrame = 0x06;  // a device's reply
inline constexpr std::uint8_t kLongAddressBit = 0x80;
// What this master sends.
inline constexpr std::uint8_t kShortFrameDelimiter = kMasterToDeviceFrame;
inline constexpr std::uint8_t kLongFrameDelimiter = kLongAddressBit | kMasterToDeviceFrame;
// The master bit and the burst bit of the first unique-address byte: a
// secondary master sends both as 0.
inline constexpr std::uint8_t kAddressFlagBits = 0xC0;
// A frame length is an 8-bit count: 5 preambles, delimiter, 5 address bytes,
// command, byte count and check byte leave 241 bytes for data.
inline constexpr std::size_t kMaxRequestData = 241;

// Byte positions in a received frame (delimiter = 0): the byte count, then the
// two status bytes (response code, device status), then the reply data.
inline constexpr std::size_t kShortByteCountAt = 3;  // delimiter, address, command
inline constexpr std::size_t kLongByteCountAt = 7;   // delimiter, 5 address bytes, command
inline constexpr std::size_t kStatusBytes = 2;
inline constexpr std::size_t kShortResponseCodeAt = kShortByteCountAt + 1;
inline constexpr std::size_t kLongResponseCodeAt = kLongByteCountAt + 1;
inline constexpr std::size_t kShortReplyDataAt = kShortResponseCodeAt + kStatusBytes;

// Command 0's identity data (positions in the reply data): the manufacturer
// and device type bytes, the universal command revision and the three bytes of
// the device id. The unique address is manufacturer, device type, device id.
inline constexpr std::size_t kIdentityManufacturerAt = 1;
inline constexpr std::size_t kIdentityDeviceTypeAt = 2;
inline constexpr std::size_t kIdentityRevisionAt = 4;
inline constexpr std::size_t kIdentityDeviceIdAt = 9;

using UniqueAddress = std::array<std::uint8_t, 5>;

// The unique address as a request carries it: the first byte with the master
// and burst bits cleared.
UniqueAddress UniqueAddressAsSent(const UniqueAddress& address);

// XOR of the bytes: the check byte over delimiter .. last data byte.
std::uint8_t CheckByte(std::span<const std::uint8_t> bytes);

// The request frame: preambleCount 0xFF bytes; the long delimiter and the
// unique address as sent (UniqueAddressAsSent) when longAddress is set, else
// the short delimiter and the polling address; the command; the byte count;
// the data; the check byte.
std::vector<std::uint8_t> BuildRequestFrame(std::size_t preambleCount, bool longAddress,
                                            std::uint8_t pollingAddress,
                                            const UniqueAddress& uniqueAddress,
                                            std::uint8_t command,
                                            std::span<const std::uint8_t> data);

}  // namespace velmora::hart
