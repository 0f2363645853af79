#include "platform/ComPorts.h"

#include "platform/SerialDevice.h"

namespace velmora::platform {

// The device namespace reaches every port, COM10 and above included.
std::string ComDevicePath(int n) {
    if (n < 1 || n > kMaxComNumber) return {};
    return "\\\\.\\COM" + std::to_string(n);
}

// A port exists when it can be opened: the system keeps no list that covers
// every driver, and opening is exclusive, so a port that another program holds
// is not listed.
SysError ProbeComPort(int n) {
    const std::string path = ComDevicePath(n);
    if (path.empty()) return SysError::Of(Cause::kNotFound, "CreateFile");
    SerialDevice device;
    return device.Open(path);
}

}  // namespace velmora::platform
