// The tool as installed on a bench PC: an executable directory the operator
// cannot write, settings in the user's configuration directory, and serial
// devices that belong to a group the user may not be in.
//
// The executables run as an ordinary user: when the tests run as root (as in
// CI), through setpriv as "nobody", since root may write anywhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr int kNobody = 65534;

bool AsRoot() {
    return ::geteuid() == 0;
}

// program and args as an ordinary user.
std::vector<std::string> Unprivileged(const std::string& program,
                                      const std::vector<std::string>& args, std::string& run) {
    if (!AsRoot()) {
        run = program;
        return args;
    }
    run = kSetpriv;
    std::vector<std::string> all = {"--reuid=" + std::to_string(kNobody),
                                    "--regid=" + std::to_string(kNobody), "--clear-groups",
                                    program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class CliBenchPcTest : public CliFixture {
  protected:
    void SetUp() override {
        CliFixture::SetUp();
        if (AsRoot() && !fs::exists(kSetpriv)) GTEST_SKIP() << "no setpriv to drop root";
        // Everything the ordinary user must reach: the directories traversable,
        // the logo readable, the configuration home writable.
        fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::group_read | fs::perms::others_exec |
                                        fs::perms::others_read);
        fs::permissions(logo, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        fs::create_directory(bin);
        for (const char* exe : {VELMORA_CLI, VELMORA_GUI})
            if (exe[0] != '\0') fs::copy_file(exe, bin + "/" + fs::path(exe).filename().string());
        fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
        fs::create_directory(configHome);
        fs::permissions(configHome, fs::perms::all);
    }

    // The simulated board's device open to everyone, as the user's own
    // adapter would be to a member of its group.
    void OpenDeviceToAll() {
        fs::permissions(fs::canonical(dir / "com1"),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read |
                            fs::perms::others_write);
    }

    void StartUnprivileged(Child& child, const std::string& exe,
                           const std::vector<std::string>& args) {
        std::string run;
        const std::vector<std::string> all = Unprivileged(bin + "/" + exe, args, run);
        ASSERT_TRUE(child.Start(run, all));
    }

    std::string bin = dir / "bin";
    std::string configHome = dir / "config-home";
    ScopedEnv xdg{"XDG_CONFIG_HOME", configHome};
};

}  // namespace

TEST_F(CliBenchPcTest, BuildTreeHelpNamesConfigIniBesideTheExecutable) {
    StartCli({"--help"});
    const std::string expected =
        "config.ini here: " + fs::path(VELMORA_CLI).parent_path().string() +
        "/config.ini (beside the executable)";
    EXPECT_TRUE(cli.WaitForLine(expected, kStartMs)) << cli.Transcript();
    EXPECT_EQ(cli.Exit(kStartMs), 0);
}

TEST_F(CliBenchPcTest, AReadOnlyDirectoryTakesTheSettingsFromTheUsersConfigurationDirectory) {
    // velmora-cli says where the settings are...
    StartUnprivileged(cli, "velmora-cli", {"--help"});
    const std::string path = configHome + "/velmora/config.ini";
    EXPECT_TRUE(cli.WaitForLine("config.ini here: " + path + " (the user's settings)", kStartMs))
        << cli.Transcript() << cli.Errors(1000);
    EXPECT_EQ(cli.Exit(kStartMs), 0);

    // ... and takes the saved port and logo from there.
    fs::create_directory(configHome + "/velmora");
    fs::permissions(configHome + "/velmora", fs::perms::all);
    WriteText(path, "[COMM_PARAM]\nPROTOCOL=0\nCOMSTR1=1\n[BMP_FILE]\nPATH=" + logo + "\n");
    StartSim("modbus");
    OpenDeviceToAll();
    StartUnprivileged(cli, "velmora-cli", {});
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Transcript() << cli.Errors(1000);
    EXPECT_FALSE(fs::exists(bin + "/config.ini"));
}

// velmora --help prints its usage and ends, with or without a display;
// without a display velmora says so plainly, where Qt would abort.
TEST_F(CliBenchPcTest, TheDesktopToolsHelpAndAMissingDisplayNeedNoWindow) {
    if (std::string(VELMORA_GUI).empty()) GTEST_SKIP() << "built without the desktop tool";
    ScopedEnv noX("DISPLAY", "");
    ScopedEnv noWayland("WAYLAND_DISPLAY", "");
    ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    Child gui("velmora");
    for (const char* help : {"--help", "-h"}) {
        ASSERT_TRUE(gui.Start(VELMORA_GUI, {help}));
        EXPECT_TRUE(gui.WaitForLine(
            "Usage: velmora [--gang] [--job FILE] [--lang zh_CN|en|auto] [Qt options]", kStartMs));
        EXPECT_TRUE(gui.WaitForPrefix("  --gang", kStartMs) != Child::kNone) << gui.Transcript();
        EXPECT_EQ(gui.Exit(kStartMs), 0);
        EXPECT_EQ(gui.Errors(1000), "");
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--gang"}}) {
        ASSERT_TRUE(gui.Start(VELMORA_GUI, args));
        EXPECT_EQ(gui.Exit(kStartMs), 69);
        const std::string errors = gui.Errors(1000);
        EXPECT_EQ(
            errors.rfind("velmora: no display: neither DISPLAY nor WAYLAND_DISPLAY is set", 0), 0u)
            << errors;
        EXPECT_TRUE(gui.Rest(1000).empty());
    }
    // --job without its file is a usage error, told before any display is asked for.
    ASSERT_TRUE(gui.Start(VELMORA_GUI, {"--job"}));
    EXPECT_EQ(gui.Exit(kStartMs), 64);
    EXPECT_NE(gui.Errors(1000).find("--job needs a job file"), std::string::npos);
}

TEST_F(CliBenchPcTest, TheDesktopToolReadsTheSameSettings) {
    if (std::string(VELMORA_GUI).empty()) GTEST_SKIP() << "built without the desktop tool";
    const std::string path = configHome + "/velmora/config.ini";
    fs::create_directory(configHome + "/velmora");
    fs::permissions(configHome + "/velmora", fs::perms::all);
    WriteText(path, "[COMM_PARAM]\nPROTOCOL=0\nCOMSTR1=1\n[MODBUS]\nREPLY_END=length\n");
    StartSim("modbus");
    OpenDeviceToAll();

    // The trace shows the port that the saved settings named being opened,
    // with the reply-end rule they named.
    const std::string trace = configHome + "/trace.txt";
    ScopedEnv traceVariable("VELMORA_TRACE", trace);
    ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
    Child gui("velmora");
    StartUnprivileged(gui, "velmora", {});
    bool opened = false;
    for (int i = 0; i < 200 && !opened; ++i) {
        opened = ReadFile(trace).find(" com1 note reply end: length") != std::string::npos;
        if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    gui.Signal(platform::ChildSignal::Terminate);
    EXPECT_GE(gui.Exit(kStartMs), 0);
    EXPECT_TRUE(opened) << ReadFile(trace) << gui.Errors(1000);
    EXPECT_FALSE(fs::exists(bin + "/config.ini"));
}

TEST_F(CliBenchPcTest, APortRefusedByItsPermissionsNamesTheGroupToJoin) {
    StartSim("modbus");
    const fs::path device = fs::canonical(dir / "com1");
    std::string group = "tty";
    if (AsRoot()) {
        // As a serial adapter on Debian: root:dialout, 0660.
        ASSERT_EQ(::chown(device.c_str(), 0, 20), 0);
        fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write);
        group = "dialout";
    } else {
        fs::permissions(device, fs::perms::none);
    }
    StartUnprivileged(cli, "velmora-cli", WriteArgs("modbus", "on"));
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 3);
    const std::string errors = cli.Errors(1000);
    EXPECT_NE(errors.find("COM1 (" + (dir / "com1") + "): permission denied"), std::string::npos)
        << errors;
    if (AsRoot()) {
        EXPECT_NE(errors.find("sudo adduser $USER dialout"), std::string::npos) << errors;
    } else {
        EXPECT_NE(errors.find("sudo adduser $USER "), std::string::npos) << errors;
    }
    EXPECT_NE(errors.find("message: 错误: 打开串口失败!"), std::string::npos) << errors;
}
