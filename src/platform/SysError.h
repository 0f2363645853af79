// Errors of the platform layer: the system's own error code and the call that
// produced it.
//
// Contract for every function in src/platform/ that returns a SysError: a
// default-constructed value (code 0) means success; otherwise `code` is the
// system's code (errno on POSIX, GetLastError() on Windows) and `op` names the
// system call that failed. No function of the platform layer throws.
#pragma once

#include <string>

namespace velmora::platform {

// Causes that the layers above name themselves, without knowing the system's
// codes for them.
enum class Cause {
    kNotFound,     // no such file or device
    kInvalid,      // an argument the system cannot take
    kDeviceGone,   // the device went away (DeviceGone() holds)
    kNoResources,  // the system could not provide a thread, memory, ...
    kTimedOut,     // a wait ended before the work was done
    kCancelled,    // a wait was ended on request
    kBusy,         // held by another opener
};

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

    // The error the last failed system call left for this thread.
    static SysError Last(const char* op);
    // This system's code for a cause.
    static SysError Of(Cause cause, const char* op);
    // Whether the code is one of this system's codes for a cause: kNotFound
    // takes in a device that is not there (on POSIX ENOENT, ENODEV, ENXIO),
    // kBusy a device that another opener holds.
    bool Is(Cause cause) const;

#ifndef _WIN32
    static SysError FromErrno(const char* op);
#endif
};

// True for codes that mean the serial device is no longer there.
bool IsDeviceGoneCode(int code);

}  // namespace velmora::platform
