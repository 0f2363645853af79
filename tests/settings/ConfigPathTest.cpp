#include "settings/ConfigPath.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ConfigPath, IsConfigIniBesideTheExecutable) {
    const velmora::ConfigLocation location = velmora::InitConfigPath();
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(location.moduleDir, exe.parent_path().string() + "/");
    EXPECT_EQ(location.configPath, location.moduleDir + "config.ini");
}
