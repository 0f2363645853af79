/*
 * Pairs an errno value with the name of the failed call, and maps portable causes to errno codes
 * and back. Code 0 means no error and matches no cause.
 */
#include "platform/SysError.h"

#include <cerrno>
#include <cstring>

namespace velmora::platform {

std::string SysError::Text() const {
    if (code == 0) return {};
    std::string text = op;
    if (!text.empty()) text += ": ";
    text += std::strerror(code);
    return text;
}

bool SysError::DeviceGone() const {
    return IsDeviceGoneCode(code);
}

SysError SysError::FromErrno(const char* op) {
    // Call this straight after the failure, since a later call can overwrite errno.
    return SysError{errno, op};
}

SysError SysError::Last(const char* op) {
    return FromErrno(op);
}

SysError SysError::Of(Cause cause, const char* op) {
    switch (cause) {
        case Cause::kNotFound:
            return SysError{ENOENT, op};
        case Cause::kInvalid:
            return SysError{EINVAL, op};
        case Cause::kDeviceGone:
            return SysError{EIO, op};
        case Cause::kNoResources:
            return SysError{EAGAIN, op};
        case Cause::kTimedOut:
            return SysError{ETIMEDOUT, op};
        case Cause::kCancelled:
            return SysError{ECANCELED, op};
        case Cause::kBusy:
            return SysError{EBUSY, op};
    }
    return SysError{EINVAL, op};
}

bool SysError::Is(Cause cause) const {
    if (code == 0) return false;
    switch (cause) {
        case Cause::kNotFound:
            return code == ENOENT || code == ENODEV || code == ENXIO;
        case Cause::kBusy:
            // On Linux EWOULDBLOCK equals EAGAIN, so an error made by Of(kNoResources) matches
            // kBusy too.
            return code == EBUSY || code == EWOULDBLOCK;
        default:
            // Other causes match just the code Of gives them: kDeviceGone is EIO alone here, while
            // DeviceGone() also accepts ENXIO, ENODEV and EBADF.
            return code == Of(cause, op).code;
    }
}

bool IsDeviceGoneCode(int code) {
    return code == ENXIO || code == ENODEV || code == EIO || code == EBADF;
}

}  // namespace velmora::platform
