/*
 * Puts MODBUS RTU requests, replies and partly received chunks into words. DescribeModbusRequest
 * and DescribeModbusReply pick the wording by function code and frame length, and fall back to the
 * bare function code and size for other forms. DescribeModbusChunk leaves the search for a reply
 * to modbus::FindReply and words its result, using DescribeModbusReply for the frame found or
 * passed over. Its taken flag tells the caller that the request has been answered. No state is
 * kept between calls.
 */
#include "trace/ModbusFrameText.h"

#include "trace/ByteCount.h"

#include <cstdio>

#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusReplyScan.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "records/Hex.h"
#include "write/LogoFrame.h"

namespace velmora::trace {
namespace {

// A logo block request carries the block's offset, then the block.
constexpr std::size_t kBlockRequestBytes = 2 + kLogoBlockBytes;

constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kWriteReplyBytes = 8;
constexpr std::size_t kReadRequestBytes = 8;
// An exception reply: no reply is shorter.
constexpr std::size_t kShortestReplyBytes = 5;

std::string Hex16(unsigned value) {
    char text[8];
    // The mask keeps the text to "0x" and four digits, which with the NUL take 7 of the 8 bytes.
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

std::string Hex8(unsigned value) {
    const auto byte = static_cast<std::uint8_t>(value & 0xFF);
    return "0x" + records::HexOf(std::span(&byte, 1), records::HexCase::kUpper);
}

unsigned Word(std::span<const std::uint8_t> frame, std::size_t at) {
    // High byte first: 0x01 0x20 is 0x0120, or 288. The caller must make sure that at + 1 lies
    // inside the frame.
    return static_cast<unsigned>(frame[at] << 8 | frame[at + 1]);
}

std::string Slave(std::span<const std::uint8_t> frame) {
    return "slave " + std::to_string(frame[0]);
}

std::string CrcNote(std::span<const std::uint8_t> frame) {
    return modbus::CheckCrc(frame.data(), frame.size()) ? "" : ", CRC wrong";
}

const char* ExceptionName(std::uint8_t code) {
    switch (code) {
        case 1:
            return "illegal function";
        case 2:
            return "illegal data address";
        case 3:
            return "illegal data value";
        case 4:
            return "device failure";
        case 5:
            return "acknowledge";
        case 6:
            return "device busy";
        default:
            return "unknown";
    }
}

std::string NoiseNote(std::size_t bytes) {
    return bytes == 0 ? "" : ", after " + ByteCount(bytes) + " of noise";
}

bool IsRead(std::uint8_t function) {
    return function == modbus::kReadHoldingRegisters || function == modbus::kReadInputRegisters;
}

}  // namespace

std::string DescribeModbusRequest(std::span<const std::uint8_t> frame) {
    // Slave, function and the two CRC bytes make 4; anything shorter has no function byte that
    // could be told from a CRC.
    if (frame.size() < 4) return "too short for a request";
    const std::uint8_t function = frame[1];
    std::string text = Slave(frame) + ", ";
    // Slave, function, address, count and CRC make exactly 8 bytes. A read request of another size
    // goes to the general wording at the end, which reads no further fields.
    if (IsRead(function) && frame.size() == kReadRequestBytes) {
        text += function == modbus::kReadInputRegisters ? "read input registers "
                                                        : "read holding registers ";
        text += Hex16(Word(frame, 2)) + ", count " + std::to_string(Word(frame, 4));
    } else if (function == modbus::kWriteMultipleRegisters && frame.size() >= 9 + kCrcBytes) {
        const std::size_t dataBytes = frame[6];
        text += "write registers " + Hex16(Word(frame, 2)) + ", count " +
                std::to_string(Word(frame, 4));
        // Seven bytes come before the data: slave, function, address, count and byte count. One
        // register makes 7 + 2 + 2 = 11. The data at index 7 is read only when the byte count
        // agrees with the frame's size.
        if (frame.size() != 7 + dataBytes + kCrcBytes)
            text += ", byte count " + std::to_string(dataBytes) + " does not fit";
        else if (dataBytes == kBlockRequestBytes)
            text += ", block offset " + std::to_string(Word(frame, 7));
        else if (dataBytes == 2)
            text += ", value " + std::to_string(Word(frame, 7));
    } else if (function == modbus::kWriteSingleRegister && frame.size() == 8) {
        text +=
            "write register " + Hex16(Word(frame, 2)) + ", value " + std::to_string(Word(frame, 4));
    } else {
        text += "function " + Hex8(function) + ", " + std::to_string(frame.size()) + " bytes";
    }
    return text + CrcNote(frame);
}

std::string DescribeModbusReply(std::span<const std::uint8_t> frame) {
    if (frame.size() < 4) return "too short for a reply";
    const std::uint8_t function = frame[1];
    std::string text = Slave(frame) + ", ";
    // The top bit marks an exception, and the other seven give the function it answers: 0x84 is an
    // exception to function 0x04.
    if (function & 0x80) {
        const std::uint8_t code = frame[2];
        text += "exception " + std::to_string(code) + " (" + ExceptionName(code) +
                ") to function " + Hex8(function & 0x7F);
    } else if (IsRead(function)) {
        // This is the byte count the frame states; it is not compared with the frame's size here.
        text += std::to_string(frame[2]) + " data bytes";
    } else if (function == modbus::kWriteMultipleRegisters && frame.size() == kWriteReplyBytes) {
        text += "written " + Hex16(Word(frame, 2)) + ", count " + std::to_string(Word(frame, 4));
    } else {
        text += "function " + Hex8(function) + ", " + std::to_string(frame.size()) + " bytes";
    }
    return text + CrcNote(frame);
}

ChunkText DescribeModbusChunk(std::span<const std::uint8_t> request,
                              std::span<const std::uint8_t> chunk) {
    // No request the scan could read a reply against.
    if (request.size() < kReadRequestBytes) return {"part of a reply, " + ByteCount(chunk.size())};
    // The request goes in as a bare pointer without a length, so the size test above has to come
    // first.
    const modbus::ReplyScan scan = modbus::FindReply(chunk.data(), chunk.size(), request.data());
    // Every other code means a frame that answers the request, exception replies included.
    if (scan.code != modbus::kModbusNoFrame) {
        std::string text = "MODBUS " + DescribeModbusReply(chunk.subspan(scan.start, scan.length)) +
                           NoiseNote(scan.start);
        // What is left behind the reply: a chunk of 16 bytes with a 13-byte reply at 2 leaves 1
        // more.
        if (const std::size_t after = chunk.size() - scan.start - scan.length; after > 0)
            text += "; " + ByteCount(after) + " more";
        return {text, true};
    }
    // A length without a frame means that a reply has begun at scan.start and is not complete.
    // With 9 bytes, a start of 2 and a length of 13, the text says 7 of 13 bytes, after 2 bytes of
    // noise.
    if (scan.length != 0) {
        return {"part of a reply, " + std::to_string(chunk.size() - scan.start) + " of " +
                ByteCount(scan.length) + NoiseNote(scan.start)};
    }
    const auto passed = chunk.subspan(scan.passedStart, scan.passedLength);
    // Reached when no reply is taken or under way. The frame passed over is described in full,
    // with the reason added where its own description does not show it; a wrong CRC is already
    // named there.
    switch (scan.passedOver) {
        case modbus::PassedOver::kCrcWrong:
            return {"not taken: " + DescribeModbusReply(passed)};
        case modbus::PassedOver::kOtherSlave:
            return {"not taken: " + DescribeModbusReply(passed) + ", not the addressed " +
                    Slave(request)};
        case modbus::PassedOver::kOtherRequest:
            return {"not taken: " + DescribeModbusReply(passed) + ", not the request's " +
                    Hex16(Word(request, 2)) + ", count " + std::to_string(Word(request, 4))};
        case modbus::PassedOver::kNothing:
            break;
    }
    // Too few bytes yet to hold any reply, or none in them so far (the last
    // few may still begin one).
    if (chunk.size() < kShortestReplyBytes) return {"part of a reply, " + ByteCount(chunk.size())};
    return {"no reply so far in " + ByteCount(chunk.size())};
}

}  // namespace velmora::trace
