#include "platform/Files.h"

#include <windows.h>
// windows.h names ReplaceFileW so; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <algorithm>
#include <atomic>

#include "Utf16.h"

namespace velmora::platform {
namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(h) != 0;
    }

  private:
    HANDLE h_;
};

SysError WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD n = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &n, nullptr))
            return SysError::Last("WriteFile");
        if (n == 0) return SysError{ERROR_DISK_FULL, "WriteFile"};
        done += n;
    }
    return {};
}

// A new file named after target in its directory; temp receives its name.
HANDLE CreateFileBeside(const std::wstring& target, std::wstring& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = target + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    SmallFile file;
    // Shared with every other opener: the desktop tool may be saving it.
    Handle h(::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid()) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return file;
        file.status = SmallFile::Status::kUnreadable;
        file.error = SysError{static_cast<int>(code), "CreateFile"};
        return file;
    }
    file.status = SmallFile::Status::kUnreadable;
    // A device or pipe in a file's place is refused before it is read.
    if (::GetFileType(h.Get()) != FILE_TYPE_DISK) {
        file.error = SysError{ERROR_INVALID_PARAMETER, "GetFileType"};
        return file;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(h.Get(), &size)) {
        file.error = SysError::Last("GetFileSizeEx");
        return file;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        file.error = SysError{ERROR_FILE_TOO_LARGE, "GetFileSizeEx"};
        return file;
    }
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) {
            file.error = SysError::Last("ReadFile");
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        file.bytes.append(buffer, n);
        // The file grew while we read it.
        if (file.bytes.size() > maxBytes) {
            file.error = SysError{ERROR_FILE_TOO_LARGE, "ReadFile"};
            file.bytes.clear();
            return file;
        }
    }
    file.status = SmallFile::Status::kRead;
    return file;
}

// The new contents go to a file beside the target, reach the disk, and then
// take the target's place: ReplaceFileW keeps the old file's attributes and
// security; MoveFileExW covers a target that does not exist yet.
SysError ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::wstring target = Widen(path);
    std::wstring temp;
    Handle h(CreateFileBeside(target, temp));
    if (!h.Valid()) return SysError::Last("CreateFile");

    SysError error = WriteAll(h.Get(), bytes);
    if (!error && !::FlushFileBuffers(h.Get())) error = SysError::Last("FlushFileBuffers");
    if (!h.Close() && !error) error = SysError::Last("CloseHandle");
    if (!error) {
        const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!exists || !::ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            if (!::MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                error = SysError::Last("MoveFileEx");
        }
    }
    if (error) ::DeleteFileW(temp.c_str());
    return error;
}

}  // namespace velmora::platform
