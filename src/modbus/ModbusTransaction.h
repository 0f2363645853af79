// MODBUS RTU requests over the port: send one request, wait for the reply the
// port's reader delivers, and judge it.
//
// The functions take the port as their first argument. Each request is laid
// down in a cleared 246-byte request buffer and an accepted read reply lands
// in a 248-byte reply data area; both belong to the call, so nothing is
// shared between transactions. A transaction is not reentrant for one port:
// only one write worker talks through the port at a time.
//
// Every function returns a result code (modbus/ModbusResult.h): 0, an
// exception code as received, 21, 23, 24, 25 or 103, or kModbusWaitFailed
// when waiting for the port's events failed.
//
// Time-outs, from the port's settings: the write-wait time-out bounds the wait
// for write-done or write-failed; each reply wait (ParseReply) may last a
// whole response time-out, and codes 21, 23 and 25 keep the transaction
// waiting for a further chunk until a response time-out has passed since the
// write completed, so a reply that never becomes acceptable costs between one
// and two response time-outs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modbus/CAsyncSerialPort.h"
#include "modbus/ModbusReplyScan.h"

namespace velmora::modbus {

// Reads ceiling(byteLength / 2) registers from start with function 0x03 or
// 0x04. On 0, receivedLength is the data length (2 registers' worth each) and
// destination, which must hold that many bytes, receives the data; after any
// failure receivedLength is 0 and destination is untouched. A byteLength over
// the reply data area (248) is refused with 23 and nothing is sent.
int ReadRegisters(CAsyncSerialPort& port, std::uint8_t slave, std::uint8_t function,
                  std::uint16_t start, std::size_t byteLength, std::uint8_t* destination,
                  std::uint8_t& receivedLength);

// Writes byteLength / 2 registers from start (Write Multiple Registers). A
// byteLength over 237 does not fit the request buffer and is refused with 23.
int WriteRegisters(CAsyncSerialPort& port, std::uint8_t slave, std::uint16_t start,
                   const std::uint8_t* data, std::size_t byteLength);

// Sends one request of at most 246 bytes and judges the reply. receivedLength
// is the data length of an accepted read reply (its data in replyData), 0
// otherwise.
int ModbusTransact(CAsyncSerialPort& port, const std::uint8_t* request, std::size_t length,
                   std::uint8_t& receivedLength, ModbusReplyData& replyData);

// Waits up to timeoutMs for one received chunk and scans it (ScanReply).
// 25 when nothing arrived.
int ParseReply(CAsyncSerialPort& port, int timeoutMs, const std::uint8_t* request,
               std::uint8_t& receivedLength, ModbusReplyData& replyData);

}  // namespace velmora::modbus
