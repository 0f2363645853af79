// COM numbers: how the operator's "COMn" maps to a device on this system.
//
// On Windows COMn is the system's own port \\.\COMn. On POSIX, when the
// environment variable VELMORA_PORTS names a directory, COMn is the entry
// "comN" in it (usually a symlink to a tty or a pseudo-terminal) and nothing
// else is a port. Otherwise COM1-COM32 are /dev/ttyS0-31 (only where a
// UART is really present), COM33-COM64 /dev/ttyUSB0-31 and COM65-COM96
// /dev/ttyACM0-31.
#pragma once

#include <string>
#include <vector>

#include "platform/SysError.h"

namespace velmora::platform {

inline constexpr int kMaxComNumber = 256;

// The device path of COM number n, or empty when n names no device here.
std::string ComDevicePath(int n);

// Opens COM number n exclusively and closes it again, as a check that the port
// exists and is free. Returns the error of the attempt.
SysError ProbeComPort(int n);

// The COM numbers 1..kMaxComNumber whose probe succeeds, ascending. keep,
// when not 0, is listed without a probe: a port this program holds open,
// which a probe would find taken (and should leave alone).
std::vector<int> ListComPorts(int keep = 0);

}  // namespace velmora::platform
