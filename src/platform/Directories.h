// The directories the tool keeps its files in: whether the executable's own
// directory takes writes, the user's configuration directory, and making a
// directory that is not there yet.
#pragma once

#include <string>

#include "platform/SysError.h"

namespace velmora::platform {

// True when this process may create files in dir (empty: the current
// directory). The system's own answer (access with W_OK), so root, which may
// write anywhere but on a read-only file system, gets true.
bool IsWritableDirectory(const std::string& dir);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when
// neither is set. On Windows %APPDATA% (the roaming application data).
std::string UserConfigHome();

// Makes dir and any missing parents; new directories get 0700 (they hold one
// user's settings; on Windows they inherit the profile's access rules).
// Success when dir exists afterwards.
SysError MakeDirectories(const std::string& dir);

// True when path names an existing regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);

// The characters that end a directory in a path: '/', and on Windows '\' too.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The directory part of path with its separator ("/etc/" of "/etc/x.ini");
// empty when path names no directory.
inline std::string DirectoryPart(const std::string& path) {
    const auto at = path.find_last_of(kPathSeparators);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

}  // namespace velmora::platform
