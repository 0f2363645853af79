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

// The protocol's name as the protocol box, the record, the job files and the
// prompts spell it; any other value is named as it behaves, MODBUS.
constexpr const char* ProtocolName(ProtocolKind protocol) {
    return protocol == kProtocolHart         ? "HART"
           : protocol == kProtocolProfibusPa ? "PROFIBUS PA"
                                             : "MODBUS";
}

// The display switch: the board's start-up picture off or on. With it on, a
// write sends the picture first and then the switch.
inline constexpr int kDisplaySwitchOff = 0;
inline constexpr int kDisplaySwitchOn = 1;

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
    // kDisplaySwitchOff or kDisplaySwitchOn.
    int displaySwitch = kDisplaySwitchOn;
    RawBits rawBits{};
    LogoFrame logo{};
    // The file logo was last loaded from, for the record of each board.
    std::string logoPath;
    // The production job whose logo and settings these are, for the record
    // of each board: its name and checksum; empty without a job.
    std::string jobName;
    std::string jobSha256;

    // True when a write sends the picture before the switch.
    bool WritesPicture() const { return displaySwitch == kDisplaySwitchOn; }
    // Steps of one board's write for the progress bar: the twelve blocks and
    // the switch, or the identification and the switch.
    int ProgressMaximum() const { return WritesPicture() ? kLogoBlocks + 1 : 2; }
};

}  // namespace velmora
