// Short descriptions of HART frames for the traffic trace: pure functions on
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::trace {

// The length of the frame these bytes begin (preambles through check byte),
// or nothing while the delimiter, address, command or byte count is missing.
std::optional<std::size_t> HartFrameLength(std::span<const std::uint8_t> start);

// "5 preambles, STX, polling address 0, command 0, byte count 0". A logo
// block of command 199 (request or reply) adds its block offset; a reply
// (fromDevice) adds its response code and device status and the warning text
// the tool composes from them; a wrong check byte is named.
std::string DescribeHartFrame(std::span<const std::uint8_t> frame, bool fromDevice);

}  // namespace velmora::trace
