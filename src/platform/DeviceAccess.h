// Whether this user may use a serial device at all, and who may: the group
// that owns it ("dialout" for Debian's serial ports).
#pragma once

#include <string>

namespace velmora::platform {

struct DeviceAccess {
    bool denied = false;  // reading and writing it is refused by its permissions
    std::string group;    // the owning group's name (its number when it has none)
};

DeviceAccess CheckDeviceAccess(const std::string& path);

}  // namespace velmora::platform
