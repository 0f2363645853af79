#include "settings/ConfigPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

#include "Utf8Path.h"

TEST(ConfigPath, IsConfigIniBesideTheExecutable) {
    const velmora::ConfigLocation location = velmora::InitConfigPath();
#ifdef _WIN32
    wchar_t program[32768];
    ASSERT_GT(::GetModuleFileNameW(nullptr, program, 32768), 0u);
    const std::filesystem::path exe(program);
    EXPECT_EQ(velmora::test::Utf8Path(location.moduleDir), exe.parent_path() / "");
#else
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(location.moduleDir, exe.parent_path().string() + "/");
#endif
    EXPECT_EQ(location.configPath, location.moduleDir + "config.ini");
}
