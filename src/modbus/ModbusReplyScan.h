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

// The inter-byte time-out the MODBUS writer opens its port with: a received
// chunk is complete after this much silence, and each chunk is scanned on its
// own.
inline constexpr int kModbusInterByteTimeoutMs = 60;

// The reply data area: the data bytes of an accepted read reply.
inline constexpr std::size_t kModbusReplyDataSize = 248;
using ModbusReplyData = std::array<std::uint8_t, kModbusReplyDataSize>;

// Why the scan passed over a frame of the request's reply shape: a whole
// frame with the request's function (or its exception) that is not taken.
enum class PassedOver {
    kNothing,
    kCrcWrong,      // the request's slave, but the CRC does not match
    kOtherSlave,    // a frame with a right CRC from another slave address
    kOtherRequest,  // a write reply with a right CRC whose register and count are not the request's
};

// What the scan of one chunk found.
struct ReplyScan {
    // As ScanReply returns it: 0, an exception code, or kModbusNoFrame.
    int code = 0;
    // The frame the code is about: the accepted reply or exception reply; with
    // kModbusNoFrame a reply of the request cut short by the end of the chunk,
    // length being the length it would have. Length 0: no such frame.
    std::size_t start = 0;
    std::size_t length = 0;
    // The first frame the scan passed over before it stopped, and why.
    PassedOver passedOver = PassedOver::kNothing;
    std::size_t passedStart = 0;
    std::size_t passedLength = 0;
};

// The scan of a chunk against the request (its slave, function, register and
// count); the trace shows the tool's reading of a reply with it.
ReplyScan FindReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request);

// Returns 0 for an accepted reply (for a read reply, receivedLength becomes 2q
// and the data is copied into replyData; otherwise both stay untouched), the
// exception code of an exception reply as received (an exception code of 0,
// which would read as success, as kModbusExceptionCodeZero), or 21 when the chunk holds
// no acceptable frame: fewer than 5 bytes left to scan, or a frame of the
// request's function that is cut short by the end of the chunk (21 at once).
int ScanReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request,
              ModbusReplyData& replyData, std::uint8_t& receivedLength);

// What the bytes from one position of a chunk are to the request, as the scan
// sees them. A position that is Skip stays Skip however many bytes follow;
// one that is Incomplete may become anything once more bytes are in.
enum class FrameAt {
    Skip,        // no acceptable frame starts here
    Incomplete,  // too few bytes to tell: the scan ends here with 21
    Reply,       // an acceptable reply frame, CRC and all
    Exception,   // an exception reply with a right CRC; its code at frame[2]
};

// frame points at the position, remaining bytes follow it (the position's own
// included); request is the request's first 6 bytes at least.
FrameAt JudgeFrameAt(const std::uint8_t* frame, std::size_t remaining, const std::uint8_t* request);

// The result code of an exception reply's code byte.
int ExceptionResult(std::uint8_t exceptionCode);

}  // namespace velmora::modbus
