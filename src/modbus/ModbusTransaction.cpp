/*
 * Carries a register read or write through a whole exchange on the port. ReadRegisters and
 * WriteRegisters build the frame in a local buffer and pass it to ModbusTransact, which sends it,
 * waits for the write to finish and calls ParseReply for one chunk after another. A refused send,
 * a write time-out or a response time without a final verdict uses up one attempt, and the code of
 * the last attempt is returned.
 */
#include "modbus/ModbusTransaction.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"
#include "platform/Clock.h"
#include "platform/ManualResetEvent.h"
#include "platform/SysError.h"

namespace velmora::modbus {

int ReadRegisters(CAsyncSerialPort& port, std::uint8_t slave, std::uint8_t function,
                  std::uint16_t start, std::size_t byteLength, std::uint8_t* destination,
                  std::uint8_t& receivedLength) {
    receivedLength = 0;
    if (byteLength > kModbusReplyDataSize) return kModbusSendRefused;
    // Rounds up, so 5 bytes ask for 3 registers and 6 bytes reach destination. The limit above
    // keeps this at 124 registers at most, whose 248 bytes still fit the one-byte receivedLength.
    const auto registers = static_cast<std::uint16_t>((byteLength + 1) / 2);
    ModbusRequestBuffer request;
    const std::size_t length = BuildReadRequest(request, slave, function, start, registers);
    ModbusReplyData reply{};
    std::uint8_t replyLength = 0;
    const int code = ModbusTransact(port, request.data(), length, replyLength, reply);
    if (code == kModbusOk) {
        receivedLength = static_cast<std::uint8_t>(2 * registers);
        std::memcpy(destination, reply.data(), 2 * registers);
    }
    return code;
}

int WriteRegisters(CAsyncSerialPort& port, std::uint8_t slave, std::uint16_t start,
                   const std::uint8_t* data, std::size_t byteLength) {
    ModbusRequestBuffer request;
    const std::size_t length = BuildWriteRequest(request, slave, start, data, byteLength);
    if (length == 0) return kModbusSendRefused;
    ModbusReplyData reply{};
    std::uint8_t replyLength = 0;
    return ModbusTransact(port, request.data(), length, replyLength, reply);
}

int ModbusTransact(CAsyncSerialPort& port, const std::uint8_t* request, std::size_t length,
                   std::uint8_t& receivedLength, ModbusReplyData& replyData) {
    // ScanReply sets this only for an accepted read reply, so the zero stands for every other
    // outcome.
    receivedLength = 0;
    if (length > kModbusRequestSize) return kModbusSendRefused;
    // Also the result when attemptCount is 0 or less and nothing is sent.
    int code = kModbusNoReply;
    for (int attempt = 0; attempt < port.attemptCount.load(); ++attempt) {
        // A chunk or signal left from an earlier exchange is not this reply.
        port.SetReceivedCount(0);
        port.DataReceived().Reset();
        port.WriteDone().Reset();
        port.WriteFailed().Reset();

        int errorCode = 0;
        if (!port.Send(request, length, errorCode)) {
            if (platform::IsDeviceGoneCode(errorCode)) return kModbusDeviceGone;
            code = kModbusSendRefused;
            continue;
        }

        const int written =
            platform::WaitForAny({&port.WriteDone(), &port.WriteFailed()}, port.writeWaitTimeout);
        if (written == platform::kWaitFailed) return kModbusWaitFailed;
        // 1 is the position of WriteFailed in the list waited on.
        if (written == 1) {
            port.WriteFailed().Reset();
            return kModbusDeviceGone;
        }
        if (written == platform::kWaitTimedOut) {
            port.WriteDone().Reset();
            code = kModbusWriteTimedOut;
            continue;
        }
        port.WriteDone().Reset();

        // Taken after the write completes, so sending time does not shorten the time for the
        // reply.
        const std::int64_t writtenAtMs = platform::TickMs();
        // With a 1000 ms time-out, an unusable chunk at 900 ms starts another full wait, which may
        // last until 1900 ms.
        do {
            const int timeoutMs = port.responseTimeout;
            code = ParseReply(port, timeoutMs, request, receivedLength, replyData);
            // Accepted, an exception reply, or the wait itself failed.
            if (EndsTransaction(code)) return code;
        } while (platform::TickMs() - writtenAtMs < port.responseTimeout);
    }
    return code;
}

int ParseReply(CAsyncSerialPort& port, int timeoutMs, const std::uint8_t* request,
               std::uint8_t& receivedLength, ModbusReplyData& replyData) {
    const int waited = platform::WaitForAny({&port.DataReceived()}, timeoutMs);
    if (waited == platform::kWaitFailed) return kModbusWaitFailed;
    if (waited == platform::kWaitTimedOut) {
        port.DataReceived().Reset();
        return kModbusNoReply;
    }
    // Reset before copying: done afterwards, it could erase the signal of a chunk completed in
    // between.
    port.DataReceived().Reset();
    // The scan works on a private copy: the reader may complete the next chunk
    // into the receive buffer meanwhile.
    std::array<std::uint8_t, CAsyncSerialPort::kBufferSize> chunk;
    // The cap keeps the scan within chunk, whatever count comes back.
    const std::size_t count = std::min<std::size_t>(port.CopyReceived(chunk.data(), chunk.size()),
                                                    CAsyncSerialPort::kBufferSize);
    return ScanReply(chunk.data(), count, request, replyData, receivedLength);
}

}  // namespace velmora::modbus
