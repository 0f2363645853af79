// The main form as the core sees it: the write job and the other fields the
// procedures keep in the form, the ports of the two protocols, and the seam
// through which they act on the form's controls. The Qt form, the command
// line and the tests each own one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "write/FormSeam.h"
#include "write/RunObserver.h"
#include "write/WriteJob.h"

namespace velmora {

namespace modbus {
class CAsyncSerialPort;
}
namespace hart {
class tagHartComm;
}

// What the MODBUS identification found out about the board.
struct ModbusIdentity {
    std::uint8_t identLength = 0;
    std::array<std::uint8_t, 8> identReply{};
    std::uint16_t boardType = 0;
    std::uint16_t switchRegister = 0;
    std::uint16_t logoRegister = 0;
};

struct FormState {
    FormState(FormSeam& seam, modbus::CAsyncSerialPort& modbus, hart::tagHartComm& hart)
        : ui(seam), modbusPort(modbus), hartPort(hart) {}
    FormState(const FormState&) = delete;
    FormState& operator=(const FormState&) = delete;

    FormSeam& ui;
    // Told of a run's banners, progress, counts and boards as values.
    RunObservers observers;
    modbus::CAsyncSerialPort& modbusPort;
    hart::tagHartComm& hartPort;

    WriteJob job;
    ModbusIdentity modbus;
    int previousProtocol = -1;
    std::int32_t successCount = 0;
    // An automatic run goes on after a failed board, once that board has been
    // taken away (a station of a gang); otherwise a plain failure ends it.
    bool keepGoing = false;
    // When not empty, the SHA-256 (lower-case hex) of the only logo frame a
    // write may take: a run started to write the logo a window shows (a
    // station of the gang window) refuses a file that has changed since.
    std::string requiredLogoSha256;
    // A production job's logo, the 1-bit BMP its file holds: when not empty a
    // write takes it in place of the file the path edit names (which then
    // names the job file, for the record).
    std::vector<std::uint8_t> jobLogoBmp;
    // A production job's settings are in place: the protocol, baud, address,
    // display switch and logo controls stay off whatever else enables them.
    bool settingsLocked = false;
    // The status banner and the progress bar as the status operations last
    // set them.
    BannerState banner = BannerState::Idle;
    std::string bannerText;
    int progress = 0;
    int progressMaximum = 100;
    // Directory of the executable (with its trailing '/', where the read-only
    // files are looked for first) and config.ini (settings/ConfigPath.h).
    std::string moduleDir;
    std::string configPath;
};

}  // namespace velmora
