#include "platform/Files.h"

#include <windows.h>
// windows.h names ReplaceFileW so; ours is platform::ReplaceFile.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Utf16.h"

namespace velmora::platform {
namespace {

// Windows 10's rename with flags; mingw-w64 declares them for Windows 10
// targets only, so they are named here.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
// How often a rename kept out by a reader is tried again, 1 ms apart.
constexpr int kRenameTries = 200;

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
        // DELETE: the handle renames the file over the target. Shared for
        // reading: once renamed, the file is the target, and a reader must
        // be able to open it while this handle is still being closed.
        const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames the open file over target in one step of the file system: a reader
// opens the old file or the new one, never none. Windows 10 and later replace
// a target that readers hold open (POSIX semantics); older systems and Wine
// take the plain rename.
SysError RenameOver(HANDLE file, const std::wstring& target) {
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy_n(target.data(), target.size(), info->FileName);
    const DWORD bufferSize = static_cast<DWORD>(buffer.size());
    // The flags share their place with ReplaceIfExists.
    const DWORD posixFlags = kRenameReplaceIfExists | kRenamePosixSemantics;
    std::memcpy(buffer.data(), &posixFlags, sizeof posixFlags);
    if (::SetFileInformationByHandle(file, kFileRenameInfoEx, info, bufferSize)) return {};
    std::memset(buffer.data(), 0, sizeof(DWORD));
    info->ReplaceIfExists = TRUE;
    if (::SetFileInformationByHandle(file, FileRenameInfo, info, bufferSize)) return {};
    return SysError::Last("SetFileInformationByHandle");
}

// Opens a file to read it, shared with every other opener (the desktop tool
// may be saving it). A replacement under way can hide the name for an instant:
// Wine's rename removes the old file first, and ReplaceFileW, the fallback,
// works in several steps, holding the file exclusively between them. The open
// then fails as if the file were missing or busy, so it is tried again a few
// times before the answer counts.
HANDLE OpenForReading(const std::wstring& path) {
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || attempt == kTries) return h;
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_ACCESS_DENIED &&
            code != ERROR_SHARING_VIOLATION)
            return h;
        ::Sleep(1);
        ::SetLastError(code);
    }
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    SmallFile file;
    Handle h(OpenForReading(Widen(path)));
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
        file.overLimit = true;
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
            file.overLimit = true;
            file.bytes.clear();
            return file;
        }
    }
    file.status = SmallFile::Status::kRead;
    return file;
}

// The new contents go to a file beside the target, reach the disk, and then
// take the target's place by a rename (RenameOver). ReplaceFileW, which is not
// one step (the target is missing for a moment), is the fallback for a target
// that another program keeps open for longer than the rename waits. The new
// file gets the old one's attributes; its access rules are the directory's.
SysError ReplaceFile(const std::string& path, std::string_view bytes, FileAccess /*access*/) {
    const std::wstring target = Widen(path);
    std::wstring temp;
    Handle h(CreateFileBeside(target, temp));
    if (!h.Valid()) return SysError::Last("CreateFile");

    SysError error = WriteAll(h.Get(), bytes);
    if (!error && !::FlushFileBuffers(h.Get())) error = SysError::Last("FlushFileBuffers");
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    bool renamed = false;
    if (!error) {
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(temp.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        // A reader holding the target keeps the rename out (access denied)
        // for the moment of its read: the rename waits it out, boundedly.
        for (int attempt = 0;; ++attempt) {
            error = RenameOver(h.Get(), target);
            if (!error || error.code != ERROR_ACCESS_DENIED || attempt == kRenameTries) break;
            ::Sleep(1);
        }
        renamed = !error;
    }
    if (!h.Close() && !error) error = SysError::Last("CloseHandle");
    if (error && !renamed && attributes != INVALID_FILE_ATTRIBUTES &&
        ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr))
        error = {};
    if (error && !renamed) ::DeleteFileW(temp.c_str());
    return error;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    const std::wstring wide = Widen(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return Narrow(full);
}

}  // namespace velmora::platform
