// The Windows build of velmora-cli, run by Wine, writing the simulated boards:
// Wine's COM5 is a link to the simulator's pseudo-terminal, so the Windows
// serial layer (overlapped I/O, DCB, comm time-outs) drives the same line
// that the Linux build is tested on, and the board must receive the same logo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class CliWineWriteTest : public CliFixture {
  protected:
    void SetUp() override {
        // Built and booted by the Wine stage of the test command only.
        if (!std::filesystem::exists(VELMORA_CLI_EXE) ||
            !std::filesystem::exists(std::string(VELMORA_WINE_PREFIX) + "/system.reg"))
            GTEST_SKIP() << "no Windows build or Wine prefix yet";
        CliFixture::SetUp();
        linkDir = std::string(VELMORA_WINE_PREFIX) + "/dosdevices";
        std::filesystem::remove(linkDir + "/com5");
    }
    void TearDown() override { std::filesystem::remove(linkDir + "/com5"); }

    ScopedEnv prefix{"WINEPREFIX", VELMORA_WINE_PREFIX};
    ScopedEnv quiet{"WINEDEBUG", "-all"};
};

// Wine starts in a few seconds; the HART write takes about 13 s.
constexpr int kWineWriteMs = kHartWriteMs + 30'000;

}  // namespace

TEST_F(CliWineWriteTest, BothBoardsGetTheLogoByteExact) {
    for (const std::string protocol : {"modbus", "hart"}) {
        SCOPED_TRACE(protocol);
        const std::string pbm = dir / (protocol + ".pbm");
        StartSim(protocol, {"--logo-out", pbm}, 5);
        StartCli({"--protocol", protocol, "--port", "COM5", "--baud", "9600", "--address", "1",
                  "--switch", "on", "--logo", logo});
        const int code = cli.Exit(kWineWriteMs);
        EXPECT_EQ(cli.Rest(1000), LogoWriteLines()) << cli.Errors(1000);
        EXPECT_EQ(code, 0) << cli.Errors(1000);
        EXPECT_TRUE(sim.WaitForLine("logo written to " + pbm, kStartMs)) << sim.Transcript();
        EXPECT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();
        const auto dots = PbmDots(ReadFile(pbm));
        ASSERT_TRUE(dots.has_value());
        EXPECT_TRUE(*dots == ExpectedDots()) << "the board's logo differs from the bitmap";
        EXPECT_EQ(sim.Ask("quit"), "ok quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }
}

TEST_F(CliWineWriteTest, AComPortThatDoesNotExistEnds3) {
    StartCli({"--protocol", "modbus", "--port", "COM5", "--logo", logo});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 3) << cli.Transcript() << cli.Errors(1000);
}
