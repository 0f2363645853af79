// Short descriptions of MODBUS RTU frames for the traffic trace: pure
// functions on bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmora::trace {

// "slave 1, read input registers 0x8000, count 4"; a write of a logo block
// adds its block offset, a write of one register its value. The CRC is
// named only when it is wrong.
std::string DescribeModbusRequest(std::span<const std::uint8_t> frame);

// "slave 1, 8 data bytes", "slave 1, written 0x401B, count 33",
// "slave 1, exception 2 (illegal data address)"; a wrong CRC is named.
std::string DescribeModbusReply(std::span<const std::uint8_t> frame);

// The bytes of one received chunk so far, read as the tool reads a reply to
// the request (modbus::FindReply): the reply it takes, with the noise before
// it and what follows it ("MODBUS slave 1, 8 data bytes, after 2 bytes of
// noise"); a reply still coming in ("part of a reply, 7 of 13 bytes"); why a
// frame in it is not taken ("not taken: slave 1, 8 data bytes, CRC wrong"); or
// "no reply so far in 9 bytes".
struct ChunkText {
    std::string text;
    bool taken = false;  // the tool takes a reply (or an exception reply) from it
};
ChunkText DescribeModbusChunk(std::span<const std::uint8_t> request,
                              std::span<const std::uint8_t> chunk);

}  // namespace velmora::trace
