/*
 * Finds out whether the process is refused read and write access to a device and which group owns
 * it.
 */
#include "platform/DeviceAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace velmora::platform {

DeviceAccess CheckDeviceAccess(const std::string& path) {
    DeviceAccess access;
    // Only EACCES counts as denied; a missing path, for instance, does not.
    access.denied = ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return access;
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // A group id without an entry in the group database is given as its number instead.
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        access.group = found->gr_name;
    else
        access.group = std::to_string(st.st_gid);
    return access;
}

}  // namespace velmora::platform
