// MODBUS frames for tests: bytes with their CRC appended by our codec,
// frames joined into one chunk, and the chunk a port received last.
#pragma once

#include <cstdint>
#include <vector>

#include "modbus/CAsyncSerialPort.h"
#include "modbus/ModbusCrc16.h"

namespace velmora::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WithCrc(Bytes frame) {
    const auto crc = modbus::ModbusCrc16(frame.data(), frame.size());
    frame.push_back(crc[0]);
    frame.push_back(crc[1]);
    return frame;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes LastChunk(const modbus::CAsyncSerialPort& port) {
    Bytes chunk(modbus::CAsyncSerialPort::kBufferSize);
    chunk.resize(port.CopyReceived(chunk.data(), chunk.size()));
    return chunk;
}

}  // namespace velmora::test
