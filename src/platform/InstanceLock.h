// One running instance per user: on POSIX an advisory lock on a file named
// after the program in $XDG_RUNTIME_DIR (else a per-user file in the temporary
// directory), on Windows a mutex of that name in the user's session. The lock
// lives as long as the object, and dies with the process.
#pragma once

#include <string>

namespace velmora::platform {

class InstanceLock {
  public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock. A lock file that cannot be
    // created at all does not keep the program from running.
    bool Acquired() const { return !heldElsewhere_; }
    // The lock file, or on Windows the mutex's name.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool heldElsewhere_ = false;
};

}  // namespace velmora::platform
