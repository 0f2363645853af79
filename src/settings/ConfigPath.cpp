/*
 * Chooses the directory of config.ini, creates the user's one on demand and finds shipped data
 * files. InitConfigPath gathers the facts from the platform and ResolveConfigLocation decides from
 * its arguments alone. Paths are joined by plain concatenation, so a non-empty directory must end
 * in a separator.
 */
#include "settings/ConfigPath.h"

#include "platform/Directories.h"
#include "platform/ExecutableDir.h"

namespace velmora {
namespace {

constexpr const char* kConfigFileName = "config.ini";
// Below the user's configuration directory: ~/.config/velmora/, on Windows
// %APPDATA%\Velmora\ (the name spelt as Windows programs spell theirs).
#ifdef _WIN32
constexpr const char* kConfigSubdir = "\\Velmora\\";
#else
constexpr const char* kConfigSubdir = "/velmora/";
#endif

}  // namespace

// With moduleDir "/opt/v/" not writable and configHome "/home/u/.config", the path is
// "/home/u/.config/velmora/config.ini"; if writable, or with no configHome, it is
// "/opt/v/config.ini".
ConfigLocation ResolveConfigLocation(const std::string& moduleDir, bool moduleDirWritable,
                                     const std::string& configHome) {
    ConfigLocation location;
    location.moduleDir = moduleDir;
    location.configDir =
        moduleDirWritable || configHome.empty() ? moduleDir : configHome + kConfigSubdir;
    location.configPath = location.configDir + kConfigFileName;
    return location;
}

ConfigLocation InitConfigPath() {
    const std::string moduleDir = platform::ExecutableDir();
    return ResolveConfigLocation(moduleDir, platform::IsWritableDirectory(moduleDir),
                                 platform::UserConfigHome());
}

// "/a/b/config.ini" gives "/a/b/"; a bare file name gives empty text, the current directory.
std::string ConfigDirOf(const std::string& configPath) {
    const std::size_t slash = configPath.find_last_of(platform::kPathSeparators);
    return slash == std::string::npos ? std::string() : configPath.substr(0, slash + 1);
}

void MakeUserConfigDirFor(const std::string& configPath) {
    const std::string home = platform::UserConfigHome();
    if (home.empty()) return;
    const std::string dir = home + kConfigSubdir;
    // Accepts only a file directly in the directory: a further separator after the prefix means a
    // subdirectory, which is not made.
    if (configPath.size() > dir.size() && configPath.compare(0, dir.size(), dir) == 0 &&
        configPath.find_first_of(platform::kPathSeparators, dir.size()) == std::string::npos)
        platform::MakeDirectories(dir);
}

// The fallback path is returned without checking that the file exists.
std::string FindDataFile(const std::string& moduleDir, const std::string& name) {
    const std::string beside = moduleDir + name;
    if (platform::IsRegularFile(beside)) return beside;
    return std::string(VELMORA_DATA_DIR "/") + name;
}

}  // namespace velmora
