/*
 * Goes from COM number to device path to access check, and words a denied access as advice on the
 * console.
 */
#include "procedures/PortPermissionHint.h"

#include "platform/ComPorts.h"
#include "platform/DeviceAccess.h"
#include "write/FormState.h"

namespace velmora {

std::string PortPermissionHint(int comNumber) {
    const std::string path = platform::ComDevicePath(comNumber);
    // Without a device path there is nothing to check; the empty text keeps ReportPortPermission
    // silent.
    if (path.empty()) return {};
    const platform::DeviceAccess access = platform::CheckDeviceAccess(path);
    // A port that failed for another reason, such as being busy, gets no hint.
    if (!access.denied) return {};
    return "COM" + std::to_string(comNumber) + " (" + path +
           "): permission denied. The device belongs to the group " + access.group +
           "; to use it, join that group: sudo adduser $USER " + access.group +
           " (then log out and in again).";
}

void ReportPortPermission(FormState& form, int comNumber) {
    const std::string hint = PortPermissionHint(comNumber);
    if (!hint.empty()) form.ui.ConsoleHint(hint);
}

}  // namespace velmora
