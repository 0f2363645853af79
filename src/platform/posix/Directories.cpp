/*
 * Checks directories and files, finds the user's configuration directory and creates missing
 * directories along a path.
 */
#include "platform/Directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velmora::platform {

bool IsWritableDirectory(const std::string& dir) {
    return ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
}

std::string UserConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG base directory rules call for an absolute path, so a relative value is passed over
    // in favour of HOME.
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
    return {};
}

// Creates the parents first by calling itself on the path up to the last slash: for a/b/c it makes
// a, then a/b, then a/b/c. An empty path counts as done.
SysError MakeDirectories(const std::string& dir) {
    if (dir.empty()) return {};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        errno = ENOTDIR;
        return SysError::FromErrno("mkdir");
    }
    std::string path = dir;
    // Without this, "a/b/" would split into "a/b" and an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (SysError error = MakeDirectories(path.substr(0, slash))) return error;
    }
    // EEXIST is accepted because another process may create the directory between the stat and
    // this call.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return SysError::FromErrno("mkdir");
    return {};
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace velmora::platform
