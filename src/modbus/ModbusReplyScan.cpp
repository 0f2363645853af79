#include "modbus/ModbusReplyScan.h"

#include <cstring>

#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"

namespace velmora::modbus {

namespace {

constexpr std::size_t kMinimumFrame = 5;
constexpr std::size_t kExceptionReply = 5;
constexpr std::size_t kWriteReply = 8;

bool IsRead(std::uint8_t function) {
    return function == kReadHoldingRegisters || function == kReadInputRegisters;
}

bool IsWrite(std::uint8_t function) {
    return function == kWriteSingleRegister || function == kWriteMultipleRegisters;
}

// Data bytes of a read reply to the request: two a register.
std::size_t ReadDataBytes(const std::uint8_t* request) {
    return 2 * (static_cast<std::size_t>(request[4]) << 8 | request[5]);
}

// The length of a reply to the request with this function byte; 0 for any
// other function.
std::size_t ReplyLength(std::uint8_t replyFunction, const std::uint8_t* request) {
    const std::uint8_t function = request[1];
    if (replyFunction == (function | kExceptionFunctionBit)) return kExceptionReply;
    if (replyFunction != function) return 0;
    // The length as one byte holds it; a longer read cannot be told apart.
    if (IsRead(function)) return (ReadDataBytes(request) + 5) % 256;
    if (IsWrite(function)) return kWriteReply;
    return 0;
}

// Why a position the scan skips holds a whole frame of the request's reply
// shape that is not taken; kNothing when it holds none.
PassedOver SkipReason(const std::uint8_t* frame, std::size_t remaining,
                      const std::uint8_t* request) {
    const std::size_t length = ReplyLength(frame[1], request);
    if (length < kMinimumFrame || length > remaining) return PassedOver::kNothing;
    if (IsRead(request[1]) && ReadDataBytes(request) > kModbusReplyDataSize)
        return PassedOver::kNothing;
    if (frame[0] != request[0])
        return CheckCrc(frame, length) ? PassedOver::kOtherSlave : PassedOver::kNothing;
    if (!CheckCrc(frame, length)) return PassedOver::kCrcWrong;
    if (length == kWriteReply && IsWrite(frame[1])) return PassedOver::kOtherRequest;
    return PassedOver::kNothing;
}

}  // namespace

FrameAt JudgeFrameAt(const std::uint8_t* frame, std::size_t remaining,
                     const std::uint8_t* request) {
    if (remaining < kMinimumFrame) return FrameAt::Incomplete;
    const std::uint8_t function = request[1];
    if (frame[0] != request[0]) return FrameAt::Skip;

    if (frame[1] == (function | kExceptionFunctionBit))
        return CheckCrc(frame, kExceptionReply) ? FrameAt::Exception : FrameAt::Skip;
    if (frame[1] != function) return FrameAt::Skip;

    const std::size_t length = ReplyLength(function, request);
    if (IsRead(function)) {
        if (remaining < length) return FrameAt::Incomplete;
        // A frame whose data would not fit the reply area is never accepted.
        if (ReadDataBytes(request) > kModbusReplyDataSize) return FrameAt::Skip;
        return CheckCrc(frame, length) ? FrameAt::Reply : FrameAt::Skip;
    }
    if (IsWrite(function)) {
        if (remaining < kWriteReply) return FrameAt::Incomplete;
        // A write reply echoes the request's register and count (or value).
        return std::memcmp(frame + 2, request + 2, 4) == 0 && CheckCrc(frame, kWriteReply)
                   ? FrameAt::Reply
                   : FrameAt::Skip;
    }
    return FrameAt::Skip;
}

int ExceptionResult(std::uint8_t exceptionCode) {
    // An exception reply is a refusal whatever its code.
    return exceptionCode == 0 ? kModbusExceptionCodeZero : exceptionCode;
}

ReplyScan FindReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request) {
    ReplyScan scan;
    scan.code = kModbusNoFrame;
    const auto found = [&scan](int code, std::size_t at, std::size_t length) {
        scan.code = code;
        scan.start = at;
        scan.length = length;
        return scan;
    };
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* frame = chunk + p;
        const std::size_t remaining = count - p;
        switch (JudgeFrameAt(frame, remaining, request)) {
            case FrameAt::Skip:
                if (scan.passedOver == PassedOver::kNothing) {
                    scan.passedOver = SkipReason(frame, remaining, request);
                    if (scan.passedOver != PassedOver::kNothing) {
                        scan.passedStart = p;
                        scan.passedLength = ReplyLength(frame[1], request);
                    }
                }
                continue;
            case FrameAt::Incomplete:
                // A reply of the request cut short by the end of the chunk,
                // or too few bytes left for any frame.
                if (remaining < kMinimumFrame) return scan;
                return found(kModbusNoFrame, p, ReplyLength(frame[1], request));
            case FrameAt::Exception:
                return found(ExceptionResult(frame[2]), p, kExceptionReply);
            case FrameAt::Reply:
                return found(kModbusOk, p, ReplyLength(frame[1], request));
        }
    }
    return scan;
}

int ScanReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request,
              ModbusReplyData& replyData, std::uint8_t& receivedLength) {
    const ReplyScan scan = FindReply(chunk, count, request);
    if (scan.code == kModbusOk && IsRead(request[1])) {
        const std::size_t dataBytes = ReadDataBytes(request);
        receivedLength = static_cast<std::uint8_t>(dataBytes);
        std::memcpy(replyData.data(), chunk + scan.start + 3, dataBytes);
    }
    return scan.code;
}

}  // namespace velmora::modbus
