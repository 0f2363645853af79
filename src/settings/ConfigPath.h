#pragma once

#include <string>

namespace velmora {

// Where the settings live. config.ini stays beside the executable when its
// directory takes writes (a bench copy, the build tree); an installed tool,
// whose directory an operator cannot write, keeps it in the user's
// configuration directory, $XDG_CONFIG_HOME/velmora/ (~/.config/velmora/),
// made by the first write. Directories end in '/'; an empty directory means
// the current one.
struct ConfigLocation {
    std::string moduleDir;   // the executable's directory
    std::string configDir;   // the directory the settings (and files kept beside them) live in
    std::string configPath;  // configDir + "config.ini"
};

// The location for this process; velmora and velmora-cli both take it here.
ConfigLocation InitConfigPath();

// The rule itself: moduleDir as given, configHome as platform::UserConfigHome
// gives it (empty when the user has none: then beside the executable after all).
ConfigLocation ResolveConfigLocation(const std::string& moduleDir, bool moduleDirWritable,
                                     const std::string& configHome);

// The directory of a settings file (with its trailing separator): where the
// files kept beside config.ini live.
std::string ConfigDirOf(const std::string& configPath);

// Before a write of configPath: makes the user's configuration directory
// when configPath lies in it and it is missing (so the first write makes it).
// Any other missing directory is left missing, and the write then fails.
void MakeUserConfigDirFor(const std::string& configPath);

// A read-only file shipped with the tool (the background picture, the sample
// logo): beside the executable when it is there, else in the installed data
// directory.
std::string FindDataFile(const std::string& moduleDir, const std::string& name);

}  // namespace velmora
