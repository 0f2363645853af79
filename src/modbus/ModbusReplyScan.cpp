#include "modbus/ModbusReplyScan.h"

#include <cstring>

#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"

namespace velmora::modbus {

namespace {

bool IsRead(std::uint8_t function) {
    return function == kReadHoldingRegisters || function == kReadInputRegisters;
}

// The register count q of a read request.
std::size_t RegisterCount(const std::uint8_t* request) {
    return static_cast<std::size_t>(request[4]) << 8 | request[5];
}

}  // namespace

FrameAt JudgeFrameAt(const std::uint8_t* frame, std::size_t remaining,
                     const std::uint8_t* request) {
    if (remaining < 5) return FrameAt::Incomplete;
    const std::uint8_t function = request[1];
    if (frame[0] != request[0]) return FrameAt::Skip;

    if (frame[1] == (function | kExceptionFunctionBit))
        return CheckCrc(frame, 5) ? FrameAt::Exception : FrameAt::Skip;
    if (frame[1] != function) return FrameAt::Skip;

    if (IsRead(function)) {
        const std::size_t q = RegisterCount(request);
        // The length as one byte holds it; a longer read cannot be told apart.
        const std::size_t length = (2 * q + 5) % 256;
        if (remaining < length) return FrameAt::Incomplete;
        // A frame whose data would not fit the reply area is never accepted.
        if (2 * q > kModbusReplyDataSize) return FrameAt::Skip;
        return CheckCrc(frame, length) ? FrameAt::Reply : FrameAt::Skip;
    }
    if (function == kWriteSingleRegister || function == kWriteMultipleRegisters) {
        if (remaining < 8) return FrameAt::Incomplete;
        return std::memcmp(frame + 2, request + 2, 4) == 0 && CheckCrc(frame, 8) ? FrameAt::Reply
                                                                                 : FrameAt::Skip;
    }
    return FrameAt::Skip;
}

int ExceptionResult(std::uint8_t exceptionCode) {
    // An exception reply is a refusal whatever its code.
    return exceptionCode == 0 ? kModbusExceptionCodeZero : exceptionCode;
}

int ScanReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request,
              ModbusReplyData& replyData, std::uint8_t& receivedLength) {
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* frame = chunk + p;
        switch (JudgeFrameAt(frame, count - p, request)) {
            case FrameAt::Skip:
                continue;
            case FrameAt::Incomplete:
                return kModbusNoFrame;
            case FrameAt::Exception:
                return ExceptionResult(frame[2]);
            case FrameAt::Reply:
                if (IsRead(request[1])) {
                    const std::size_t q = RegisterCount(request);
                    receivedLength = static_cast<std::uint8_t>(2 * q);
                    std::memcpy(replyData.data(), frame + 3, 2 * q);
                }
                return kModbusOk;
        }
    }
    return kModbusNoFrame;
}

}  // namespace velmora::modbus
