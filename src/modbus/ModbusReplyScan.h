// Judging one received chunk against the request it should answer. A pure
// function on bytes: it finds the first acceptable reply frame in the chunk,
// skipping noise, foreign frames and frames with a wrong CRC byte by byte.
//
// Accepted frames (the slave address and function code of the request):
//   read (0x03, 0x04) of q registers: address, function, byte count (its
//     value is not compared), 2q data bytes, CRC: 2q + 5 bytes;
//   write (0x10, 0x06): address, function, the request's bytes 2 to 5, CRC;
//   exception: address, function | 0x80, exception code, CRC.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::modbus {

// The reply data area: the data bytes of an accepted read reply.
inline constexpr std::size_t kModbusReplyDataSize = 248;
using ModbusReplyData = std::array<std::uint8_t, kModbusReplyDataSize>;

// Returns 0 for an accepted reply (for a read reply, receivedLength becomes 2q
// and the data is copied into replyData; otherwise both stay untouched), the
// exception code of an exception reply as received (an exception code of 0,
// which would read as success, as kModbusExceptionCodeZero), or 21 when the chunk holds
// no acceptable frame: fewer than 5 bytes left to scan, or a frame of the
// request's function that is cut short by the end of the chunk (21 at once).
int ScanReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request,
              ModbusReplyData& replyData, std::uint8_t& receivedLength);

}  // namespace velmora::modbus
