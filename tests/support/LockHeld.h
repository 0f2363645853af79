// Whether some process holds the single-instance lock file.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace velmora::test {

// True when some process holds a whole-file lock on path (read from
// /proc/locks, so that looking does not take the lock itself).
inline bool LockHeld(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line)) {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace velmora::test
