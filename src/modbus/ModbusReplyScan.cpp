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

}  // namespace

ReplyScan FindReply(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* request) {
    ReplyScan scan;
    scan.code = kModbusNoFrame;
    const auto passOver = [&scan](PassedOver why, std::size_t at, std::size_t length) {
        if (scan.passedOver != PassedOver::kNothing) return;
        scan.passedOver = why;
        scan.passedStart = at;
        scan.passedLength = length;
    };
    const auto found = [&scan](int code, std::size_t at, std::size_t length) {
        scan.code = code;
        scan.start = at;
        scan.length = length;
        return scan;
    };
    const std::uint8_t slave = request[0];
    const std::uint8_t function = request[1];
    for (std::size_t p = 0; p < count; ++p) {
        const std::size_t remaining = count - p;
        if (remaining < kMinimumFrame) return scan;
        const std::uint8_t* frame = chunk + p;
        const std::size_t length = ReplyLength(frame[1], request);
        if (frame[0] != slave) {
            if (length >= kMinimumFrame && length <= remaining && CheckCrc(frame, length))
                passOver(PassedOver::kOtherSlave, p, length);
            continue;
        }
        if (length == 0) continue;

        if (frame[1] == (function | kExceptionFunctionBit)) {
            if (!CheckCrc(frame, kExceptionReply)) {
                passOver(PassedOver::kCrcWrong, p, kExceptionReply);
                continue;
            }
            // An exception reply is a refusal whatever its code.
            return found(frame[2] == 0 ? kModbusExceptionCodeZero : frame[2], p, kExceptionReply);
        }
        if (IsRead(function)) {
            if (remaining < length) return found(kModbusNoFrame, p, length);
            // A frame whose data would not fit the reply area is never accepted.
            if (ReadDataBytes(request) > kModbusReplyDataSize) continue;
            if (!CheckCrc(frame, length)) {
                passOver(PassedOver::kCrcWrong, p, length);
                continue;
            }
            return found(kModbusOk, p, length);
        }
        // A write: the reply echoes the request's register and count (or value).
        if (remaining < kWriteReply) return found(kModbusNoFrame, p, kWriteReply);
        if (!CheckCrc(frame, kWriteReply)) {
            passOver(PassedOver::kCrcWrong, p, kWriteReply);
            continue;
        }
        if (std::memcmp(frame + 2, request + 2, 4) != 0) {
            passOver(PassedOver::kOtherRequest, p, kWriteReply);
            continue;
        }
        return found(kModbusOk, p, kWriteReply);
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
