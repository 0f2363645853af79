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
    return IsDeviceGoneErrno(code);
}

SysError SysError::FromErrno(const char* op) {
    return SysError{errno, op};
}

bool IsDeviceGoneErrno(int code) {
    return code == ENXIO || code == ENODEV || code == EIO || code == EBADF;
}

}  // namespace velmora::platform
