#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusReplyEnd.h"
#include "modbus/ModbusReplyScan.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"

namespace velmora::fuzz {
namespace {

using namespace velmora::modbus;

// The request the chunk is judged against: the four the write procedures
// send, then any read or write the first bytes describe.
std::size_t PickRequest(const std::uint8_t*& data, std::size_t& size,
                        ModbusRequestBuffer& request) {
    if (size < 4) return 0;
    const std::uint8_t kind = data[0] % 6;
    const std::uint8_t slave = data[1];
    const auto value = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    data += 4;
    size -= 4;
    const std::uint8_t block[kModbusMaxWriteBytes] = {};
    switch (kind) {
        case 0:  // identification
            return BuildReadRequest(request, slave, kReadInputRegisters, 0x8000, 4);
        case 1:  // presence
            return BuildReadRequest(request, slave, kReadHoldingRegisters, 0x0000, 1);
        case 2:  // a logo block: offset and 64 bytes
            return BuildWriteRequest(request, slave, 0x0416, block, 66);
        case 3:  // the display switch
            return BuildWriteRequest(request, slave, 0x0141, block, 2);
        case 4:  // any read, any count (the count in the low byte of value)
            return BuildReadRequest(request, slave,
                                    value & 0x8000 ? kReadInputRegisters : kReadHoldingRegisters,
                                    0x1234, value & 0x01FF);
        default:  // any write; a write single register compares the same four bytes
            BuildWriteRequest(request, slave, value, block, 2 * (value % 40));
            if (value & 1) request[1] = kWriteSingleRegister;
            return 8;
    }
}

// Some frame in the chunk starts with these bytes and ends with a valid CRC
// after length bytes.
bool HasFrame(const std::uint8_t* chunk, std::size_t count, const std::uint8_t* head,
              std::size_t headLength, std::size_t length) {
    for (std::size_t p = 0; p + length <= count; ++p) {
        if (std::memcmp(chunk + p, head, headLength) == 0 && CheckCrc(chunk + p, length))
            return true;
    }
    return false;
}

// The length rule, fed the chunk in growing pieces: it says complete exactly
// when the scan of the bytes so far ends the transaction, and the bytes up to
// there get the whole chunk's verdict.
void CheckReplyEnd(const std::vector<std::uint8_t>& chunk, const ModbusRequestBuffer& request) {
    ModbusReplyData scratch{};
    std::uint8_t length = 0;
    const int whole = ScanReply(chunk.data(), chunk.size(), request.data(), scratch, length);
    ModbusReplyEnd end;
    end.Expect(request.data(), 8);
    bool completed = false;
    std::size_t count = 0;
    for (std::size_t piece = 1; count < chunk.size() && !completed; ++piece) {
        count = std::min(chunk.size(), count + piece);
        const int sofar = ScanReply(chunk.data(), count, request.data(), scratch, length);
        completed = end.Complete(chunk.data(), count);
        FUZZ_CHECK(completed == EndsTransaction(sofar));
        if (completed) FUZZ_CHECK(sofar == whole);
    }
    FUZZ_CHECK(completed == EndsTransaction(whole));
}

}  // namespace

void FuzzModbusReply(const std::uint8_t* data, std::size_t size) {
    ModbusRequestBuffer request{};
    if (PickRequest(data, size, request) == 0) return;
    // The port hands over at most one buffer's worth; the scan sees a copy of
    // exactly the received bytes.
    if (size > 4096) size = 4096;
    const std::vector<std::uint8_t> chunk(data, data + size);
    CheckReplyEnd(chunk, request);

    ModbusReplyData reply{};
    reply.fill(0xA5);
    std::uint8_t receivedLength = 0xEE;
    const std::uint8_t code =
        ScanReply(chunk.data(), chunk.size(), request.data(), reply, receivedLength);

    const std::uint8_t slave = request[0];
    const std::uint8_t function = request[1];

    // The scan's account of the chunk, as the trace shows it, agrees with
    // its verdict: the frame it names is in the chunk and is the one taken,
    // and a frame it passed over is where it says, its CRC as it says.
    const ReplyScan scan = FindReply(chunk.data(), chunk.size(), request.data());
    FUZZ_CHECK(static_cast<std::uint8_t>(scan.code) == code);
    if (scan.code != kModbusNoFrame) {
        FUZZ_CHECK(scan.start + scan.length <= chunk.size());
        FUZZ_CHECK(chunk[scan.start] == slave && CheckCrc(chunk.data() + scan.start, scan.length));
    } else if (scan.length != 0) {
        FUZZ_CHECK(scan.start + scan.length > chunk.size());  // cut short by the chunk's end
    }
    if (scan.passedOver != PassedOver::kNothing) {
        FUZZ_CHECK(scan.passedStart + scan.passedLength <= chunk.size());
        FUZZ_CHECK(CheckCrc(chunk.data() + scan.passedStart, scan.passedLength) ==
                   (scan.passedOver != PassedOver::kCrcWrong));
    }

    const std::uint8_t exceptionHead[3] = {slave, static_cast<std::uint8_t>(function | 0x80), code};
    const bool read = function == kReadHoldingRegisters || function == kReadInputRegisters;
    const std::size_t q = static_cast<std::size_t>(request[4]) << 8 | request[5];

    if (code == kModbusNoFrame) {
        FUZZ_CHECK(receivedLength == 0xEE);
        return;
    }
    if (code != kModbusOk) {
        // An exception reply of this slave and function, with a valid CRC.
        FUZZ_CHECK(HasFrame(chunk.data(), chunk.size(), exceptionHead, 3, 5));
        FUZZ_CHECK(receivedLength == 0xEE);
        return;
    }
    // Accepted: an exception reply with code 0, or a reply of the requested
    // slave and function with a valid CRC.
    if (receivedLength == 0xEE && HasFrame(chunk.data(), chunk.size(), exceptionHead, 3, 5)) return;
    if (read) {
        FUZZ_CHECK(2 * q <= kModbusReplyDataSize);
        FUZZ_CHECK(receivedLength == 2 * q);
        const std::size_t length = 2 * q + 5;
        bool found = false;
        for (std::size_t p = 0; p + length <= chunk.size() && !found; ++p) {
            const std::uint8_t* frame = chunk.data() + p;
            found = frame[0] == slave && frame[1] == function && CheckCrc(frame, length) &&
                    std::memcmp(frame + 3, reply.data(), 2 * q) == 0;
        }
        FUZZ_CHECK(found);
        return;
    }
    FUZZ_CHECK(receivedLength == 0xEE);
    std::uint8_t head[6];
    std::memcpy(head, request.data(), 6);
    FUZZ_CHECK(HasFrame(chunk.data(), chunk.size(), head, 6, 8));
}

}  // namespace velmora::fuzz
