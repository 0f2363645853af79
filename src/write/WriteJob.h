// The fields of the main form that every write procedure reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "write/LogoFrame.h"

namespace velmora {

// 0 MODBUS, 1 HART, 2 PROFIBUS PA; any other value behaves as MODBUS.
using ProtocolKind = std::int32_t;
inline constexpr ProtocolKind kProtocolModbus = 0;
inline constexpr ProtocolKind kProtocolHart = 1;
inline constexpr ProtocolKind kProtocolProfibusPa = 2;

struct WriteJob {
    // 1 while the serial port of the selected protocol is open.
    std::atomic<int> portOpen{0};
    ProtocolKind protocol = kProtocolModbus;
    // Texts of the COM and baud boxes as copied when the port was last opened.
    std::string portText;
    std::string baudText;
    // Held by an automatic loop for the duration of one board's write.
    std::mutex writeLock;
    std::uint8_t address = 1;
    // 0 start-up picture OFF, 1 ON (the picture is written before the switch).
    int displaySwitch = 1;
    RawBits rawBits{};
    LogoFrame logo{};
    // The file logo was last loaded from, for the record of each board.
    std::string logoPath;
};

}  // namespace velmora
