/*
 * Checks where config.ini lives: beside the executable if that folder takes writes, otherwise in a
 * folder of the user's own. ResolveConfigLocation gets its facts as arguments, so a table of
 * invented folders covers the rule, while InitConfigPath and UserConfigHome are asked about the
 * real process and environment. The later tests join this rule to WriteConfigValue, which may
 * create the user's folder but no other, and to the search for data files.
 */
#include "settings/ConfigPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

#include "ScopedEnv.h"
#include "Utf8Path.h"
#include "platform/Directories.h"
#include "settings/ConfigFile.h"

namespace {

using velmora::ConfigLocation;
using velmora::ResolveConfigLocation;
using velmora::test::ScopedEnv;
using velmora::test::TempDir;

TEST(ConfigPath, BuildTreeKeepsConfigIniBesideTheExecutable) {
    // The build directory takes writes, so nothing changes there.
    const ConfigLocation location = velmora::InitConfigPath();
#ifdef _WIN32
    // 32768 characters hold the longest path Windows allows; the call returns 0 on failure.
    wchar_t program[32768];
    ASSERT_GT(::GetModuleFileNameW(nullptr, program, 32768), 0u);
    const std::filesystem::path exe(program);
    // Appending an empty name adds the trailing separator that moduleDir carries.
    EXPECT_EQ(velmora::test::Utf8Path(location.moduleDir), exe.parent_path() / "");
#else
    // On Linux this link names the running program, so the expected folder does not depend on the
    // working directory.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(location.moduleDir, exe.parent_path().string() + "/");
#endif
    EXPECT_EQ(location.configDir, location.moduleDir);
    EXPECT_EQ(location.configPath, location.moduleDir + "config.ini");
}

TEST(ConfigPath, TheRule) {
    struct Case {
        const char* moduleDir;
        bool writable;
        const char* configHome;
        const char* configPath;
    };
    // moduleDir ends in a separator and configHome does not. For example "/usr/bin/" without write
    // access and "/srv/cfg" give "/srv/cfg/" + "velmora/" + "config.ini"; with write access
    // configHome plays no part.
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\Bench\\", true, "C:\\Users\\op\\AppData\\Roaming", "C:\\Bench\\config.ini"},
        {"C:\\Program Files\\Velmora\\", false, "C:\\Users\\op\\AppData\\Roaming",
         "C:\\Users\\op\\AppData\\Roaming\\Velmora\\config.ini"},
        {"C:\\Program Files\\Velmora\\", false, "", "C:\\Program Files\\Velmora\\config.ini"},
#else
        {"/opt/bench/", true, "/home/op/.config", "/opt/bench/config.ini"},
        {"/usr/bin/", false, "/home/op/.config", "/home/op/.config/velmora/config.ini"},
        {"/usr/bin/", false, "/srv/cfg", "/srv/cfg/velmora/config.ini"},
        // No home at all: beside the executable after all (the write then fails quietly).
        {"/usr/bin/", false, "", "/usr/bin/config.ini"},
#endif
        {"", true, "/home/op/.config", "config.ini"},
    };
    for (const Case& c : cases) {
        const ConfigLocation location =
            ResolveConfigLocation(c.moduleDir, c.writable, c.configHome);
        EXPECT_EQ(location.configPath, c.configPath) << c.moduleDir << " " << c.writable;
        EXPECT_EQ(location.moduleDir, c.moduleDir);
        // configDir must end in a separator or be empty, because the file name is simply appended.
        // An empty moduleDir gives the relative path "config.ini".
        EXPECT_EQ(location.configDir + "config.ini", location.configPath);
    }
}

#ifdef _WIN32
TEST(ConfigPath, UserConfigHomeIsAppData) {
    ScopedEnv appData("APPDATA", "C:\\Users\\op\\AppData\\Roaming");
    EXPECT_EQ(velmora::platform::UserConfigHome(), "C:\\Users\\op\\AppData\\Roaming");
}
#else
TEST(ConfigPath, UserConfigHomeFollowsXdgThenHome) {
    {
        // Both variables are set, so this shows that XDG_CONFIG_HOME wins and is taken without an
        // added ".config".
        ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/cfg");
        ScopedEnv home("HOME", "/home/op");
        EXPECT_EQ(velmora::platform::UserConfigHome(), "/srv/cfg");
    }
    {
        // A relative XDG_CONFIG_HOME is to be ignored.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg");
        ScopedEnv home("HOME", "/home/op");
        EXPECT_EQ(velmora::platform::UserConfigHome(), "/home/op/.config");
    }
    {
        // An empty variable counts as unset, so HOME decides.
        ScopedEnv xdg("XDG_CONFIG_HOME", "");
        ScopedEnv home("HOME", "/home/op");
        EXPECT_EQ(velmora::platform::UserConfigHome(), "/home/op/.config");
    }
}

#endif

// The user's directory is %APPDATA% on Windows, $XDG_CONFIG_HOME elsewhere.
#ifdef _WIN32
constexpr const char* kConfigHomeVariable = "APPDATA";
#else
constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
#endif

TEST(ConfigPath, TheUsersDirectoryIsMadeByTheFirstWrite) {
    TempDir dir;
    // Not even "home" exists yet, so the first write has to make the whole chain
    // home/.config/velmora.
    const std::string home = (dir.Path() / "home" / ".config").string();
    // The variable and the argument below must name the same home. WriteConfigValue receives
    // nothing but a path, and it creates no folder outside the user's own.
    ScopedEnv configHome(kConfigHomeVariable, home);
    const ConfigLocation location = ResolveConfigLocation("/usr/bin/", false, home);
    EXPECT_EQ(velmora::platform::UserConfigHome(), home);
    // If the folder were already there, the checks below would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(location.configDir));
    // Reading does not make it.
    EXPECT_EQ(velmora::ReadConfigValue("COMM_PARAM", "PROTOCOL", location.configPath), "");
    EXPECT_FALSE(std::filesystem::exists(location.configDir));

    ASSERT_TRUE(velmora::WriteConfigValue("COMM_PARAM", "PROTOCOL", location.configPath, "1"));
    EXPECT_EQ(velmora::ReadConfigValue("COMM_PARAM", "PROTOCOL", location.configPath), "1");
#ifndef _WIN32
    // The mask leaves the nine rwx bits, which must come to 0700: the settings folder is open to
    // its owner alone.
    const auto perms = std::filesystem::status(location.configDir).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
#endif
}

TEST(ConfigPath, NoOtherMissingDirectoryIsMade) {
    TempDir dir;
    ScopedEnv configHome(kConfigHomeVariable, (dir.Path() / "home" / ".config").string());
    // Three near misses: a folder outside the user's home, one level below the program's own
    // folder, and a neighbour of that folder.
    for (const std::string path :
         {dir / "elsewhere/config.ini", dir / "home/.config/velmora/deeper/config.ini",
          dir / "home/.config/other/config.ini"}) {
        EXPECT_FALSE(velmora::WriteConfigValue("A", "B", path, "1")) << path;
    }
    // A refused write must not leave the upper part of the chain behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "home"));
}

TEST(ConfigPath, DataFilesBesideTheExecutableComeFirst) {
    TempDir dir;
    const std::string moduleDir = dir.Path().string() + "/";
    // The temporary folder holds no such file yet, so the search falls back to VELMORA_DATA_DIR.
    EXPECT_EQ(velmora::FindDataFile(moduleDir, "backgrnd.jpg"),
              std::string(VELMORA_DATA_DIR) + "/backgrnd.jpg");
    // Used here just as a way to create a file of that name. Its content is no picture, and
    // FindDataFile returns it all the same.
    ASSERT_TRUE(velmora::WriteConfigValue("A", "B", moduleDir + "backgrnd.jpg", "1"));
    EXPECT_EQ(velmora::FindDataFile(moduleDir, "backgrnd.jpg"), moduleDir + "backgrnd.jpg");
}

}  // namespace
