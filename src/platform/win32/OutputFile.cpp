/*
 * Writes text either to a file opened for appending or to the process's standard error. The flag
 * owned_ tells them apart: a file's handle is closed when it is replaced or the object ends, the
 * standard error handle never. Without a usable handle, Write drops the text and reports success.
 */
#include "platform/OutputFile.h"

#include <windows.h>

#include "Utf16.h"

namespace velmora::platform {

OutputFile::~OutputFile() {
    if (owned_) ::CloseHandle(handle_);
}

SysError OutputFile::Append(const std::string& path) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of
    // the file, whoever else appends to it.
    const HANDLE handle = ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SysError::Last("CreateFileW");
    // The old file is let go only now, so a failed open leaves the previous output in use.
    if (owned_) ::CloseHandle(handle_);
    handle_ = handle;
    owned_ = true;
    return {};
}

void OutputFile::UseStandardError() {
    if (owned_) ::CloseHandle(handle_);
    handle_ = ::GetStdHandle(STD_ERROR_HANDLE);
    owned_ = false;
}

SysError OutputFile::Write(std::string_view text) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return {};
    while (!text.empty()) {
        DWORD n = 0;
        const DWORD chunk = text.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(text.size());
        if (!::WriteFile(handle_, text.data(), chunk, &n, nullptr))
            return SysError::Last("WriteFile");
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        text.remove_prefix(n);
    }
    return {};
}

}  // namespace velmora::platform
