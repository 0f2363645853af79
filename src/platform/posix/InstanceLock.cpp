/*
 * Holds a named lock through an flock on a file for as long as the object lives. The kernel drops
 * the lock when the descriptor closes, also when the process dies, so a lock file left behind
 * blocks nobody.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora::platform {

namespace {
std::string LockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/" + name;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // The temporary directory is shared between users, so the user id keeps their locks apart.
    return dir + "/" + name + "-" + std::to_string(::getuid());
}
}  // namespace

InstanceLock::InstanceLock(const std::string& name) : path_(LockPath(name)) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // LOCK_NB makes a second instance learn of the first at once instead of waiting for it to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = true;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora::platform
