// The Windows build of velmora-cli, run by Wine, writing the simulated boards:
// Wine's COM5 is a link to the simulator's pseudo-terminal, so the Windows
// serial layer (overlapped I/O, DCB, comm time-outs) drives the same line
// that the Linux build is tested on, and the board must receive the same logo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "platform/Clock.h"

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
        RemoveLinks();
    }
    void TearDown() override { RemoveLinks(); }
    void RemoveLinks() {
        for (const char* com : {"/com5", "/com6"})
            std::filesystem::remove(linkDir + com);
    }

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
        const std::int64_t startNs = platform::MonotonicNs();
        StartCli({"--protocol", protocol, "--port", "COM5", "--baud", "9600", "--address", "1",
                  "--switch", "on", "--logo", logo});
        const int code = cli.Exit(kWineWriteMs);
        // A figure for the reader, not a limit: Wine's start is in it.
        std::printf("velmora-cli.exe under Wine, %s write: %.1f s\n", protocol.c_str(),
                    (platform::MonotonicNs() - startNs) / 1e9);
        EXPECT_EQ(cli.Rest(1000), LogoWriteLines()) << cli.Errors(1000);
        EXPECT_EQ(code, 0) << cli.Errors(1000);
        ExpectTheBoardShowsTheLogo(pbm);
    }
}

TEST_F(CliWineWriteTest, AComPortThatDoesNotExistEnds3) {
    StartCli({"--protocol", "modbus", "--port", "COM5", "--logo", logo});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 3) << cli.Transcript() << cli.Errors(1000);
}

// Two stations, each a velmora-cli.exe that the supervisor started through
// CreateProcess: both boards get the logo; Ctrl+C (SIGINT, which Wine hands
// to the console) reaches every station through its stop event, and the
// summary counts both boards.
TEST_F(CliWineWriteTest, AGangOfTwoStationsWritesBothBoards) {
    Child second{"velmora-board-sim COM6"};
    const std::string pbm5 = dir / "com5.pbm";
    const std::string pbm6 = dir / "com6.pbm";
    StartSim("modbus", {"--baud", "38400", "--logo-out", pbm5}, 5);
    ASSERT_TRUE(second.Start(VELMORA_BOARD_SIM, {"--protocol", "modbus", "--baud", "38400",
                                                 "--link", linkDir + "/com6", "--logo-out", pbm6}));
    ASSERT_TRUE(StartsWith(second.WaitForPrefix("ready ", kStartMs), "ready "));
    StartCli({"--auto", "--protocol", "modbus", "--baud", "38400", "--switch", "on", "--logo", logo,
              "--port", "COM5", "--port", "COM6"});
    const std::string success = std::string(" success: ") + kTextSucceeded;
    for (const std::string com : {"COM5", "COM6"})
        EXPECT_TRUE(cli.WaitForLine(com + success, kWineWriteMs)) << cli.Transcript();
    EXPECT_TRUE(second.WaitForLine("logo written to " + pbm6, kStartMs)) << second.Transcript();
    const auto dots = PbmDots(ReadFile(pbm6));
    ASSERT_TRUE(dots.has_value());
    EXPECT_TRUE(*dots == ExpectedDots()) << "COM6's board differs from the bitmap";
    ExpectTheBoardShowsTheLogo(pbm5);

    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kWineWriteMs), 0) << cli.Transcript();
    const std::vector<std::string> rest = cli.Rest(1000);
    for (const std::string row :
         {"COM5            1        0  written", "COM6            1        0  written",
          "total           2        0"})
        EXPECT_NE(std::find(rest.begin(), rest.end(), row), rest.end()) << cli.Transcript();
}

// show reads a 1-bit BMP by itself on Windows too, and prints it as on Linux:
// 24 lines of half blocks, "▀" the upper dot, "▄" the lower, "█" both.
TEST_F(CliWineWriteTest, ShowPrintsTheLogoInHalfBlocks) {
    std::vector<std::string> expected;
    for (int row = 0; row < 24; ++row) {
        std::string line;
        for (int x = 0; x < 128; ++x) {
            const bool upper = LogoDot(x, 2 * row);
            const bool lower = LogoDot(x, 2 * row + 1);
            line += upper && lower ? "█" : upper ? "▀" : lower ? "▄" : " ";
        }
        expected.push_back(line);
    }
    StartCli({"show", logo});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 0) << cli.Errors(1000);
    EXPECT_EQ(cli.Rest(1000), expected);
}

// The Windows build has no PostgreSQL client library (nor SQLite, without
// Qt's cache): asked to record into a database, it refuses before it opens a
// port and names the cause.
TEST_F(CliWineWriteTest, ARecordTargetIsRefusedWithItsCause) {
    StartCli({"--protocol", "modbus", "--port", "COM5", "--logo", logo, "--record",
              "postgresql://bench:secret@db/velmora"});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 64) << cli.Transcript();
    const std::string errors = cli.Errors(1000);
    EXPECT_NE(errors.find("postgresql://bench:***@db/velmora"), std::string::npos) << errors;
    EXPECT_NE(errors.find("PostgreSQL client library (libpq)"), std::string::npos) << errors;
}

// Job files on Windows: made, shown and written by velmora-cli.exe. Without a
// record of boards (the build without Qt's cache), the job's count is kept
// beside config.ini, so the next run knows the job is finished.
TEST_F(CliWineWriteTest, AJobIsMadeShownWrittenAndCountedWithoutARecord) {
    const std::string job = dir / "order.vjob";
    StartCli({"job", "new", job, "--name", "Windows 1", "--logo", logo, "--quantity", "1"});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 0) << cli.Errors(1000);
    const std::vector<std::string> made = cli.Rest(1000);
    ASSERT_EQ(made.size(), 2u);
    StartCli({"job", "show", job});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 0) << cli.Errors(1000);
    const std::vector<std::string> shown = cli.Rest(1000);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "quantity:  1"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "code:      " + made[1].substr(6)),
              shown.end());

    const std::string pbm = dir / "job.pbm";
    StartSim("modbus", {"--logo-out", pbm}, 5);
    StartCli({"--job", job, "--port", "COM5"});
    const int code = cli.Exit(kWineWriteMs);
    EXPECT_EQ(cli.Rest(1000), LogoWriteLines());
    const std::string errors = cli.Errors(1000);
    EXPECT_EQ(code, 0) << errors;
    const bool kept = errors.find("the job's count is kept in") != std::string::npos;
    EXPECT_TRUE(sim.WaitForLine("logo written to " + pbm, kStartMs)) << sim.Transcript();
    // Finished: counted in the record or in the kept count, it does not start.
    StartCli({"--job", job, "--port", "COM5"});
    EXPECT_EQ(cli.Exit(kWineWriteMs), 65) << cli.Transcript();
    const std::string refused = cli.Errors(1000);
    EXPECT_NE(refused.find("1 / 1 boards written: the job is finished"), std::string::npos)
        << refused << (kept ? " (count kept beside config.ini)" : " (count in the record)");
}
