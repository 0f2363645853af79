// The baud rates a MODBUS line can be given, and what each protocol's line
// is set to until the operator chooses otherwise: the lists of the main form
// and the gang window, velmora-cli's options and its help are made from these.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "write/WriteJob.h"

namespace velmora {

// In the order the lists show them.
inline constexpr std::array<int, 6> kModbusBaudRates = {1200, 2400, 4800, 9600, 19200, 38400};

constexpr bool IsModbusBaudRate(int baud) {
    return std::find(kModbusBaudRates.begin(), kModbusBaudRates.end(), baud) !=
           kModbusBaudRates.end();
}

struct LineDefaults {
    int baud;
    std::uint8_t address;  // HART: the polling address
};

// MODBUS 9600 baud, device address 1; HART always runs at 1200 baud, on
// polling address 0; PROFIBUS PA (which writes nothing) 19200 and 126. Any
// other protocol value behaves as MODBUS.
constexpr LineDefaults DefaultsOf(ProtocolKind protocol) {
    switch (protocol) {
        case kProtocolHart:
            return {1200, 0};
        case kProtocolProfibusPa:
            return {19200, 126};
        default:
            return {9600, 1};
    }
}

}  // namespace velmora
