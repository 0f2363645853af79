// What to tell an operator whose user may not use a serial port: the group
// that owns the device and the command that lets him or her join it.
#pragma once

#include <string>

namespace velmora {

struct FormState;

// "COM3 (/dev/ttyUSB0): permission denied ... sudo adduser $USER dialout ...",
// or empty when the port's permissions are not what kept it closed.
std::string PortPermissionHint(int comNumber);

// After a port failed to open: the hint, when there is one, on the console
// (FormSeam::ConsoleHint), beside the message box the procedures show.
void ReportPortPermission(FormState& form, int comNumber);

}  // namespace velmora
