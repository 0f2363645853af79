/*
 * Turns a COM port number into a device path and checks whether a usable port stands behind it.
 * ProbeComPort takes its path from ComDevicePath, opens it through SerialDevice and, for the
 * built-in UART range, asks the driver as well. Both consult PortsDirectory, since a directory
 * named in the environment replaces the usual /dev names.
 */
#include "platform/ComPorts.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SerialDevice.h"

namespace velmora::platform {

namespace {

// Returns null unless the variable names an existing directory; a wrong value therefore falls back
// to the /dev names. The pointer belongs to the environment, so it is not to be freed.
const char* PortsDirectory() {
    const char* dir = std::getenv("VELMORA_PORTS");
    if (dir == nullptr || *dir == '\0') return nullptr;
    struct stat st {};
    if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return dir;
}

// /dev/ttyS* nodes exist for every possible UART; only those whose type is
// known have hardware behind them.
bool UartPresent(int fd) {
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return true;  // not an 8250-style port
    return info.type != PORT_UNKNOWN;
}

}  // namespace

std::string ComDevicePath(int n) {
    if (n < 1 || n > kMaxComNumber) return {};
    if (const char* dir = PortsDirectory()) {
        std::string path = dir;
        if (path.back() != '/') path += '/';
        return path + "com" + std::to_string(n);
    }
    // The three ranges each restart at device 0: 1 gives ttyS0, 33 gives ttyUSB0 and 65 gives
    // ttyACM0. Numbers above 96 have no device here.
    if (n <= 32) return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 64) return "/dev/ttyUSB" + std::to_string(n - 33);
    if (n <= 96) return "/dev/ttyACM" + std::to_string(n - 65);
    return {};
}

SysError ProbeComPort(int n) {
    const std::string path = ComDevicePath(n);
    if (path.empty()) return SysError{ENOENT, "open"};
    if (::access(path.c_str(), F_OK) != 0) return SysError::FromErrno("open");
    SerialDevice device;
    if (SysError e = device.Open(path)) return e;
    // Only ttyS nodes can exist without hardware, and with a ports directory the number says
    // nothing about the kind of device.
    if (n <= 32 && PortsDirectory() == nullptr && !UartPresent(device.Fd()))
        return SysError{ENODEV, "ioctl(TIOCGSERIAL)"};
    return {};
}

}  // namespace velmora::platform
