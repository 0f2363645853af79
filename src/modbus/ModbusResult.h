// Result codes of a MODBUS transaction. A code of 0 to 255 is the outcome of
// the exchange: 0, one of the codes below, or the exception code of an
// exception reply as received (code 0 as kModbusExceptionCodeZero). kModbusWaitFailed is no
// protocol outcome: the wait for the port's events itself failed.
#pragma once

namespace velmora::modbus {

inline constexpr int kModbusOk = 0;
// Data arrived, but no acceptable reply frame (or not yet enough of one).
inline constexpr int kModbusNoFrame = 21;
// The port refused to send the request.
inline constexpr int kModbusSendRefused = 23;
// The port did not report the request as written within the write-wait time-out.
inline constexpr int kModbusWriteTimedOut = 24;
// Nothing arrived within the response time-out.
inline constexpr int kModbusNoReply = 25;
// The device is not connected any more, or the write failed.
inline constexpr int kModbusDeviceGone = 103;
// The wait for the port's events failed (outside 0..255 on purpose).
inline constexpr int kModbusWaitFailed = -1;
// An exception reply whose exception code is 0: a refusal like any other
// exception reply, which its code as received (0, success) would hide.
// Outside 0..255 so that no exception code can be mistaken for it.
inline constexpr int kModbusExceptionCodeZero = 256;

// The exception code that means "illegal data address".
inline constexpr int kModbusIllegalDataAddress = 2;

// Whether a chunk's verdict ends the transaction. Only 21, 23 and 25 (also as
// the code of an exception reply) keep it waiting for a further chunk.
inline constexpr bool EndsTransaction(int code) {
    return code != kModbusNoFrame && code != kModbusSendRefused && code != kModbusNoReply;
}

}  // namespace velmora::modbus
