#include "platform/DeviceAccess.h"

namespace velmora::platform {

// A COM port carries no per-user permission on Windows: every user may open
// it, and a refused open means another program holds it.
DeviceAccess CheckDeviceAccess(const std::string&) {
    return {};
}

}  // namespace velmora::platform
