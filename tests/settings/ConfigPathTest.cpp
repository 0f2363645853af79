#include "settings/ConfigPath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Utf8Path.h"

TEST(ConfigPath, IsConfigIniBesideTheExecutable) {
    const velmora::ConfigLocation location = velmora::InitConfigPath();
#ifdef _WIN32
    wchar_t* program = nullptr;
    ASSERT_EQ(_get_wpgmptr(&program), 0);
    const std::filesystem::path exe(program);
    EXPECT_EQ(velmora::test::Utf8Path(location.moduleDir), exe.parent_path() / "");
#else
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(location.moduleDir, exe.parent_path().string() + "/");
#endif
    EXPECT_EQ(location.configPath, location.moduleDir + "config.ini");
}
