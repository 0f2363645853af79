#include "platform/Directories.h"

#include <windows.h>

#include <vector>

#include "Utf16.h"

namespace velmora::platform {

namespace {

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(Widen(path).c_str());
}

}  // namespace

// Windows has no access() that knows the ACLs: a file is made and removed.
bool IsWritableDirectory(const std::string& dir) {
    const std::wstring wide = Widen(dir.empty() ? "." : dir);
    wchar_t probe[MAX_PATH] = {};
    if (::GetTempFileNameW(wide.c_str(), L"vlm", 0, probe) == 0) return false;
    ::DeleteFileW(probe);
    return true;
}

std::string UserConfigHome() {
    std::vector<wchar_t> value(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) return Narrow(std::wstring_view(value.data(), n));
        value.resize(n);
    }
}

// The new directories inherit the profile's access rules, which give them to
// the user alone.
SysError MakeDirectories(const std::string& dir) {
    if (dir.empty()) return {};
    const DWORD attributes = Attributes(dir);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        return SysError{ERROR_DIRECTORY, "CreateDirectoryW"};
    }
    std::string path = dir;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const auto separator = path.find_last_of("/\\");
    // Stops at a drive ("C:") or the root.
    if (separator != std::string::npos && separator > 0 && path[separator - 1] != ':') {
        if (SysError error = MakeDirectories(path.substr(0, separator))) return error;
    }
    if (!::CreateDirectoryW(Widen(path).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        return SysError::Last("CreateDirectoryW");
    return {};
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace velmora::platform
