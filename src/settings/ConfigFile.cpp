#include "settings/ConfigFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>

#include "settings/IniText.h"

namespace velmora {
namespace {

// A settings file is a few hundred bytes; anything past this is not one.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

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
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

struct FileText {
    bool exists = false;
    std::string text;
    mode_t mode = 0;
};

// The file's bytes. nullopt when it exists but cannot be read as a regular
// file of sensible size; exists false when there is no file.
std::optional<FileText> ReadFileText(const std::string& path) {
    FileText file;
    // Non-blocking, so that a FIFO put in the file's place cannot hang us.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return file;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
        return std::nullopt;
    }
    file.exists = true;
    file.mode = st.st_mode & 07777;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        file.text.append(buffer, static_cast<std::size_t>(n));
        if (file.text.size() > static_cast<std::size_t>(kMaxFileBytes)) return std::nullopt;
    }
    return file;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a write must replace: through a symbolic link to its target, so
// that a linked config.ini stays linked.
std::string ResolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

// Writes text to a new file beside target and renames it over target.
bool ReplaceFile(const std::string& target, const std::string& text, const FileText& old) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> counter{0};
    std::string temp;
    int rawFd = -1;
    for (int attempt = 0; attempt < 16 && rawFd < 0; ++attempt) {
        temp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp-" +
               std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // Mode 0666 lets the umask decide, as for any new file.
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (rawFd < 0 && errno != EEXIST) return false;
    }
    if (rawFd < 0) return false;
    Fd fd(rawFd);

    bool ok = WriteAll(fd.Get(), text);
    if (ok && old.exists) ok = ::fchmod(fd.Get(), old.mode) == 0;
    if (ok) ok = ::fsync(fd.Get()) == 0;
    if (!fd.Close()) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a good file.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() >= 0) ::fsync(dirFd.Get());
    return true;
}

}  // namespace

std::string ReadConfigValue(const std::string& section, const std::string& key,
                            const std::string& path) {
    const std::optional<FileText> file = ReadFileText(path);
    if (!file || !file->exists) return {};
    std::optional<std::string> value = FindIniValue(file->text, section, key);
    if (!value) return {};
    if (value->size() > kConfigValueMaxBytes) value->resize(kConfigValueMaxBytes);
    if (*value == "NULL") return {};
    return *value;
}

bool WriteConfigValue(const std::string& section, const std::string& key, const std::string& path,
                      const std::string& value) {
    if (path.empty() || !IsStorableIniEntry(section, key, value)) return false;
    const std::string target = ResolveTarget(path);
    const std::optional<FileText> old = ReadFileText(target);
    if (!old) return false;
    const std::string text = SetIniValue(old->text, section, key, value);
    if (old->exists && text == old->text) return true;
    return ReplaceFile(target, text, *old);
}

}  // namespace velmora
