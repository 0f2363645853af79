// Errors of the platform layer: the errno value and the call that produced it.
//
// Contract for every function in src/platform/ that returns a SysError: a
// default-constructed value (code 0) means success; otherwise `code` is the
// errno value and `op` names the system call that failed. No function of the
// platform layer throws.
#pragma once

#include <string>

namespace velmora::platform {

struct SysError {
    int code = 0;
    const char* op = "";

    bool ok() const { return code == 0; }
    explicit operator bool() const { return code != 0; }

    // "open: No such file or directory"
    std::string Text() const;

    // The device has gone away: a USB adapter pulled, a pseudo-terminal whose
    // other end was closed. Such a port must be closed and opened again.
    bool DeviceGone() const;

    static SysError FromErrno(const char* op);
};

// True for errno values that mean the serial device is no longer there.
bool IsDeviceGoneErrno(int code);

}  // namespace velmora::platform
