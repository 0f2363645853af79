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
// neither is set.
std::string UserConfigHome();

// Makes dir and any missing parents; new directories get 0700 (they hold one
// user's settings). Success when dir exists afterwards.
SysError MakeDirectories(const std::string& dir);

// True when path names an existing regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);

}  // namespace velmora::platform
