// Short descriptions of MODBUS RTU frames for the traffic trace: pure
// functions on bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::trace {

// "slave 1, read input registers 0x8000, count 4"; a write of a logo block
// adds its block offset, a write of one register its value. The CRC is
// named only when it is wrong.
std::string DescribeModbusRequest(std::span<const std::uint8_t> frame);

// The length a reply frame starting with these bytes has (exception 5, read
// 3 + byte count + 2, write 8), or nothing while its first bytes are missing.
std::optional<std::size_t> ModbusReplyLength(std::span<const std::uint8_t> start);

// "slave 1, 8 data bytes", "slave 1, written 0x401B, count 33",
// "slave 1, exception 2 (illegal data address)"; a wrong CRC is named.
std::string DescribeModbusReply(std::span<const std::uint8_t> frame);

}  // namespace velmora::trace
