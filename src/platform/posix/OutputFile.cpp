/*
 * Writes text to an appended file or to standard error. The flag owned_ records whether the
 * descriptor is this object's to close, which standard error is not.
 */
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

OutputFile::~OutputFile() {
    if (owned_) ::close(fd_);
}

SysError OutputFile::Append(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return SysError::FromErrno("open");
    // The old file is given up only once the new one is open, so a failed Append leaves output
    // going where it went.
    if (owned_) ::close(fd_);
    fd_ = fd;
    owned_ = true;
    return {};
}

void OutputFile::UseStandardError() {
    if (owned_) ::close(fd_);
    fd_ = STDERR_FILENO;
    owned_ = false;
}

SysError OutputFile::Write(std::string_view text) {
    // With no descriptor set the text is dropped and success returned.
    while (fd_ >= 0 && !text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return SysError::FromErrno("write");
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace velmora::platform
