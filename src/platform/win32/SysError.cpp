#include "platform/SysError.h"

#include <windows.h>

#include "Utf16.h"

namespace velmora::platform {

std::string SysError::Text() const {
    if (code == 0) return {};
    std::string text = op;
    if (!text.empty()) text += ": ";
    wchar_t* message = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring wide = n > 0 && message != nullptr ? std::wstring(message, n) : std::wstring();
    if (message != nullptr) ::LocalFree(message);
    // The system's messages end in a full stop and a line end.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty()) return text + "error " + std::to_string(static_cast<unsigned long>(code));
    return text + Narrow(wide);
}

bool SysError::DeviceGone() const {
    return IsDeviceGoneCode(code);
}

SysError SysError::Last(const char* op) {
    return SysError{static_cast<int>(::GetLastError()), op};
}

SysError SysError::Of(Cause cause, const char* op) {
    switch (cause) {
        case Cause::kNotFound:
            return SysError{ERROR_FILE_NOT_FOUND, op};
        case Cause::kInvalid:
            return SysError{ERROR_INVALID_PARAMETER, op};
        case Cause::kDeviceGone:
            return SysError{ERROR_DEVICE_NOT_CONNECTED, op};
        case Cause::kNoResources:
            return SysError{ERROR_NOT_ENOUGH_MEMORY, op};
        case Cause::kTimedOut:
            return SysError{ERROR_TIMEOUT, op};
        case Cause::kCancelled:
            // Not ERROR_OPERATION_ABORTED: that one means the device went away.
            return SysError{ERROR_CANCELLED, op};
        case Cause::kBusy:
            return SysError{ERROR_ACCESS_DENIED, op};
    }
    return SysError{ERROR_INVALID_PARAMETER, op};
}

bool SysError::Is(Cause cause) const {
    if (code == 0) return false;
    switch (cause) {
        case Cause::kNotFound:
            return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        case Cause::kBusy:
            // A COM port that another program has open is refused so.
            return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
        default:
            return code == Of(cause, op).code;
    }
}

bool IsDeviceGoneCode(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_DEVICE_NOT_CONNECTED:  // the USB adapter was pulled
        case ERROR_DEVICE_REMOVED:
        case ERROR_OPERATION_ABORTED:  // pending I/O ended by the removal
        case ERROR_BAD_COMMAND:        // usbser.sys after a surprise removal
        case ERROR_GEN_FAILURE:        // the driver no longer answers (also a hung-up line)
        case ERROR_ACCESS_DENIED:      // I/O on a handle whose device has gone
        case ERROR_INVALID_HANDLE:
        case ERROR_BROKEN_PIPE:
            return true;
        default:
            return false;
    }
}

}  // namespace velmora::platform
