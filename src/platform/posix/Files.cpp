/*
 * Reads small files whole under a size limit and replaces files so that a reader finds either the
 * old contents or the complete new ones. ReplaceFile writes a temporary file beside the target,
 * forces it to disk and only then renames it into place. The Fd class closes descriptors on each
 * way out, and AbsolutePath works on path text without touching the file.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>

namespace velmora::platform {
namespace {

// Owns one descriptor and cannot be copied, as two owners would close the same number twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now, reporting whether the last writes reached the file.
    bool Close() {
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close the number again after it may
        // have been given to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// write may take only part of the bytes, so done marks where the next call goes on.
SysError WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SysError::FromErrno("write");
        // Zero bytes taken would otherwise repeat the loop forever; it is reported as a full disk.
        if (n == 0) return SysError{ENOSPC, "write"};
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The file a replacement must replace: through a symbolic link to its target.
std::string ResolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist yet, and the path is then used as given.
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

}  // namespace

// A missing file returns the untouched default status without an error, which sets it apart from
// kUnreadable. The bytes are left empty on each failure, so no partial contents get out.
SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    SmallFile file;
    // Non-blocking, so that a FIFO put in the file's place cannot hang us.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return file;
        file.status = SmallFile::Status::kUnreadable;
        file.error = SysError::FromErrno("open");
        return file;
    }
    // Holds for each early return below; only reaching the end of the file changes it to kRead.
    file.status = SmallFile::Status::kUnreadable;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        file.error = SysError::FromErrno("fstat");
        return file;
    }
    // Checked on the open descriptor, so the answer is about the very file that is read, even if
    // the path is renamed meanwhile.
    if (!S_ISREG(st.st_mode)) {
        file.error = SysError{EINVAL, "fstat"};
        return file;
    }
    // A file of exactly maxBytes is still accepted, here and in the check while reading.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        file.error = SysError{EFBIG, "fstat"};
        file.overLimit = true;
        return file;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.error = SysError::FromErrno("read");
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        file.bytes.append(buffer, static_cast<std::size_t>(n));
        // The file grew while we read it.
        if (file.bytes.size() > maxBytes) {
            file.error = SysError{EFBIG, "read"};
            file.overLimit = true;
            file.bytes.clear();
            return file;
        }
    }
    file.status = SmallFile::Status::kRead;
    return file;
}

// On any error before or at the rename the old file stays as it was and the temporary one is
// removed.
SysError ReplaceFile(const std::string& path, std::string_view bytes, FileAccess access) {
    const std::string target = ResolveTarget(path);
    const std::size_t slash = target.rfind('/');
    // The temporary file must lie in the target's own directory, because rename cannot cross file
    // systems. For /etc/app.conf dir is "/etc/" and base is "app.conf"; without a slash dir is
    // ".".
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old {};
    const bool oldExists = ::stat(target.c_str(), &old) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int rawFd = -1;
    // The process id keeps processes apart and the counter keeps calls within one process apart. A
    // name left over from an earlier run gives EEXIST, and the next number is tried, up to 16
    // times.
    for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp-" +
               std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // Mode 0666 lets the umask decide, as for any new file.
        const mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : 0666;
        // O_EXCL refuses any existing name, symbolic links included, so nothing already there is
        // overwritten.
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (rawFd < 0 && errno != EEXIST) return SysError::FromErrno("open");
    }
    if (rawFd < 0) return SysError{EEXIST, "open"};
    Fd fd(rawFd);

    SysError error = WriteAll(fd.Get(), bytes);
    // The umask can only take bits away at open, so fchmod sets the exact mode. Without owner-only
    // access, a replaced file hands its permission bits on to the new one.
    if (access == FileAccess::kOwnerOnly) {
        if (!error && ::fchmod(fd.Get(), 0600) != 0) error = SysError::FromErrno("fchmod");
    } else if (!error && oldExists && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
        error = SysError::FromErrno("fchmod");
    }
    // The data must be on disk before the rename; otherwise a crash could leave the new name on an
    // empty or partial file.
    if (!error && ::fsync(fd.Get()) != 0) error = SysError::FromErrno("fsync");
    // Close comes first in the condition so that it runs even after an error, while the first
    // error is the one kept.
    if (!fd.Close() && !error) error = SysError::FromErrno("close");
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0)
        error = SysError::FromErrno("rename");
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    // Make the rename itself durable; a failure here leaves a good file.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result is ignored because the new file is already in place.
    if (dirFd.Get() >= 0) ::fsync(dirFd.Get());
    return {};
}

// Joins a relative path to the working directory and tidies it as text: in /home/u, "../x/./y"
// becomes /home/x/y. Symbolic links are not followed, and the path comes back unchanged when it is
// empty or the working directory cannot be read.
std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::filesystem::path whole(path);
    if (whole.is_relative()) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
        whole = std::filesystem::path(cwd) / whole;
    }
    return whole.lexically_normal().string();
}

}  // namespace velmora::platform
