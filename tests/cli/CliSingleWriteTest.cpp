// velmora-cli writing one board against velmora-board-sim, and what it does
// before any write: options, the bitmap, the port, the port list, config.ini.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialDevice.h"

using namespace velmora;
using namespace velmora::test;
using Lines = std::vector<std::string>;

namespace {

// Runs the velmora-cli executable as a child process and judges it from outside by its exit
// status, its standard output and error, and the transcript of the board simulator. The fixture's
// sim, cli, dir and logo are shared by the steps of a test, and where a board is needed the
// simulator is started before the tool so that the port exists. Tests with several cases start the
// tool again for each one, and expected failures are checked by both status and text. The order of
// reading matters: a claim that something was not sent is made only after the simulator has quit.
class CliSingleWriteTest : public CliFixture {};

}  // namespace

// One HART logo write only: it takes about 13 s.
TEST_F(CliSingleWriteTest, AWriteWithTheSwitchOnPrintsEachStepAndTheBoardGetsTheLogo) {
    for (const std::string protocol : {"modbus", "hart"}) {
        SCOPED_TRACE(protocol);
        // Each protocol gets its own picture file, so the HART pass cannot succeed on the picture
        // left by the MODBUS pass.
        const std::string pbm = dir / (protocol + ".pbm");
        StartSim(protocol, {"--logo-out", pbm});
        StartCli(WriteArgs(protocol, "on"));
        // The HART limit serves both passes, because HART is the slow protocol.
        const int code = cli.Exit(kHartWriteMs);
        EXPECT_EQ(cli.Rest(1000), LogoWriteLines());
        EXPECT_EQ(code, 0) << cli.Errors(1000);

        EXPECT_TRUE(sim.WaitForLine("identified", kStartMs));
        EXPECT_TRUE(sim.WaitForLine("logo complete", kStartMs));
        ExpectTheBoardShowsTheLogo(pbm);
    }
}

TEST_F(CliSingleWriteTest, ModbusWriteWithTheSwitchOffOnlyIdentifiesAndSwitchesOff) {
    StartSim("modbus");
    StartCli(WriteArgs("modbus", "off"));
    const int code = cli.Exit(kModbusWriteMs);
    // The whole output is compared, so an extra step or a changed order fails too. With the switch
    // off the total is 2 steps, against 13 when a logo is written as well.
    EXPECT_EQ(cli.Rest(1000),
              (Lines{std::string("writing: ") + kTextWriting, "progress: 1/2", "progress: 2/2",
                     "written: 1", std::string("success: ") + kTextSucceeded, "result: written"}));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sim.WaitForLine("identified", kStartMs));
    EXPECT_TRUE(sim.WaitForLine("switch 0", kStartMs)) << sim.Transcript();
    // The simulator must end before its transcript is searched. Otherwise a logo request printed
    // late could be missed, and the check for its absence would pass wrongly.
    sim.Ask("quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
    EXPECT_EQ(sim.Transcript().find("logo"), std::string::npos) << sim.Transcript();
}

TEST_F(CliSingleWriteTest, HartWriteWithTheSwitchOff) {
    StartSim("hart");
    // The bare number 1 stands for the same port as COM1, so this run also covers the short
    // spelling.
    StartCli({"--protocol", "hart", "--port", "1", "--switch", "off"});
    const int code = cli.Exit(kHartWriteMs);
    // Unlike the MODBUS run with the switch off, this one goes from "progress: 1/2" straight to
    // "written: 1", with no "progress: 2/2" line.
    EXPECT_EQ(cli.Rest(1000),
              (Lines{std::string("writing: ") + kTextWriting, "progress: 1/2", "written: 1",
                     std::string("success: ") + kTextSucceeded, "result: written"}));
    EXPECT_EQ(code, 0) << cli.Errors(1000);
    EXPECT_TRUE(sim.WaitForLine("switch 0", kStartMs)) << sim.Transcript();
}

TEST_F(CliSingleWriteTest, AFailedWriteEndsWithItsResultCode) {
    struct Case {
        std::string protocol;
        std::string boardCommand;
        std::string onOff;
        int exitCode;
        std::string banner;
        bool prompt;  // HART prompts only when command 0 goes unanswered
    };
    // The exit status and the number in the last output line are the same value, so one field
    // checks both: "exception logo 2" must exit with 5 and print "result: failed (5)".
    const std::vector<Case> cases = {
        {"modbus", "exception logo 2", "on", 5, "板卡不支持", true},
        {"modbus", "silent identify", "on", 9, kTextFailed, true},
        {"modbus", "stop-after-blocks 3", "on", 2, kTextFailed, true},
        {"hart", "silent", "off", 1, kTextFailed, true},
        {"hart", "respond 7", "off", 6, "板卡写保护", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol + " " + c.boardCommand);
        StartSim(c.protocol, {"--board", c.boardCommand});
        StartCli(WriteArgs(c.protocol, c.onOff));
        const int code = cli.Exit(kHartWriteMs);
        const Lines lines = cli.Rest(1000);
        const std::string errors = cli.Errors(1000);
        EXPECT_EQ(code, c.exitCode);
        // This has to stop the test, since the next check indexes from the end: with a single
        // line, size() - 2 would wrap round to a huge unsigned index.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "failure: " + c.banner);
        // A HART board that never answered has a result code of its own, 1.
        EXPECT_EQ(lines.back(), "result: failed (" + std::to_string(c.exitCode) + ")");
        const std::string protocolName = c.protocol == "hart" ? "HART" : "MODBUS";
        const std::string prompt = "prompt: 单次写入失败！ 通讯协议：" + protocolName +
                                   " 当前COM：COM1 请检查仪表类型和串口设置！";
        // Comparing two truth values checks both directions: the prompt must be there when
        // c.prompt is true and must be absent when it is false, as for "respond 7".
        EXPECT_EQ(errors.find(prompt) != std::string::npos, c.prompt) << errors;
        // The board's fault is given on the simulator's command line, so each case needs a new
        // simulator and the old one has to be gone first.
        sim.Ask("quit");
        EXPECT_EQ(sim.Exit(kStartMs), 0);
    }
}

// The failure is said once, in the form's words, and then why, with the
// device: nothing at the path, or another program holding it.
TEST_F(CliSingleWriteTest, APortThatCannotBeOpenedEndsWithStatus3AndSaysWhy) {
    StartSim("modbus");
    // It lives to the end of the test, so COM1 stays busy through all the cases. COM7 is never
    // created, which gives the other reason.
    platform::SerialDevice holder;  // another program has COM1
    ASSERT_TRUE(holder.Open(dir / "com1").ok());
    const std::string missing = "velmora-cli: COM7 (" + (dir / "com7") + "): no such device";
    const std::string busy =
        "velmora-cli: COM1 (" + (dir / "com1") + "): busy, held by another program";
    struct Case {
        std::string protocol;
        std::string port;
        std::string message;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"modbus", "COM7", "错误: 打开串口失败!", missing},
        {"modbus", "COM1", "错误: 打开串口失败!", busy},
        {"hart", "COM7", "打开串口失败！当前串口不存在或被其他程序占用！", missing},
        {"hart", "COM1", "打开串口失败！当前串口不存在或被其他程序占用！", busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol + " " + c.port);
        StartCli({"--protocol", c.protocol, "--port", c.port, "--switch", "off"});
        const std::string errors = cli.Errors(kStartMs);
        EXPECT_EQ(cli.Exit(kStartMs), 3);
        // The comparison is exact, so a second message box or a repeated reason would fail the
        // case.
        EXPECT_EQ(errors, "message: " + c.message + "\n" + c.reason + "\n");
        EXPECT_TRUE(cli.Rest(1000).empty());
    }
}

TEST_F(CliSingleWriteTest, ABitmapThatCannotBeUsedEndsTheRunBeforeAnyRequest) {
    StartSim("modbus");
    const std::string wrongSize = dir / "wide.bmp";
    const std::string wrongDepth = dir / "grey.bmp";
    const std::string garbage = dir / "garbage.bmp";
    // One dot wider than the 128 allowed, with the right height, so only the width can be the
    // reason for the refusal.
    ASSERT_TRUE(WriteBytes(wrongSize, BuildBmp(MonoRecipe(LogoDot, 129, 48))));
    BmpRecipe grey = MonoRecipe(LogoDot);
    grey.bitsPerPixel = 8;
    ASSERT_TRUE(WriteBytes(wrongDepth, BuildBmp(grey)));
    // The signature is that of a bitmap, but five bytes are too few for the file header, so the
    // file fails as unreadable and not for its size or depth.
    ASSERT_TRUE(WriteBytes(garbage, {'B', 'M', 1, 2, 3}));
    struct Case {
        std::string path;
        int exitCode;
        std::string message;
    };
    // The last case goes through "logos/..", yet the message must name the file directly under
    // dir: the path is shown with its ".." resolved.
    const std::vector<Case> cases = {
        {wrongSize, 10, "位图格式必须是128*48点阵"},
        {wrongDepth, 11, "位图像素必须为单色"},
        {garbage, 65, "message: 错误: 请确认位图文件是否正确!"},
        // A name typed wrong: the file is missing, and named whole.
        {dir / "missing.bmp", 66,
         "velmora-cli: the logo file " + (dir / "missing.bmp") + " does not exist\n"},
        {(dir / "logos") + "/../missing.bmp", 66,
         "velmora-cli: the logo file " + (dir / "missing.bmp") + " does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StartCli({"--protocol", "modbus", "--port", "COM1", "--switch", "on", "--logo", c.path});
        const std::string errors = cli.Errors(kStartMs);
        EXPECT_EQ(cli.Exit(kStartMs), c.exitCode);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // Nothing of a bitmap that cannot be read.
        if (c.exitCode == 66) {
            EXPECT_EQ(errors, c.message);
        }
        EXPECT_TRUE(cli.Rest(1000).empty());
    }
    // One simulator served all the cases, so a request from any of them would show up in the
    // transcript, which is complete once it has quit.
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
    EXPECT_EQ(sim.Transcript().find("identified"), std::string::npos) << "nothing was sent";
}

TEST_F(CliSingleWriteTest, UsageErrorsEndWithStatus64AndNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The numeric cases sit just outside the limits: 0 and 248 for an address of 1 to 247, COM256
    // for a port up to COM255. "-1" must be taken as the value of --address, not as another
    // option. The last case uses a well-formed digest of 64 digits, so that it gets past the
    // length rule and fails on the combination with the switch off.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"COM1"}, "unknown option \"COM1\""},
        {{"--protocol", "profibus"}, "--protocol must be modbus or hart"},
        {{"--port", "0"}, "--port must be COM1 to COM255"},
        {{"--port", "COM256"}, "--port must be COM1 to COM255"},
        {{"--baud", "1234"}, "--baud must be 1200, 2400, 4800, 9600, 19200 or 38400"},
        {{"--address", "300"}, "--address must be a whole number from 1 to 247, not \"300\""},
        {{"--address", "-1"}, "--address must be a whole number from 1 to 247"},
        {{"--address", "0"}, "--address must be a whole number from 1 to 247"},
        {{"--address", "248"}, "--address must be a whole number from 1 to 247"},
        {{"--address=abc"}, "--address must be a whole number from 1 to 247, not \"abc\""},
        {{"--switch", "maybe"}, "--switch must be on or off"},
        {{"--protocol", "modbus", "--port"}, "--port needs a value"},
        {{"--auto=yes"}, "--auto takes no value"},
        {{"--reply-end", "fast"}, "--reply-end must be gap or length"},
        {{"--rts-keying", "auto"}, "--rts-keying must be hold or driver"},
        {{"--logo-sha256", "12ab"}, "--logo-sha256 must be 64 hex digits"},
        {{"--switch", "off", "--logo-sha256", std::string(64, 'a')},
         "--logo-sha256 goes with a logo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // No simulator runs here. Many cases also leave out the port or protocol, and the message
        // must still name the bad value.
        StartCli(c.args);
        const std::string errors = cli.Errors(kStartMs);
        EXPECT_EQ(cli.Exit(kStartMs), 64);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST_F(CliSingleWriteTest, HelpNamesTheOptionsAndTheExitStatuses) {
    StartCli({"--help"});
    const Lines lines = cli.Rest(kStartMs);
    EXPECT_EQ(cli.Exit(kStartMs), 0);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    for (const char* word :
         {"--protocol", "--port", "--baud", "--address", "--switch", "--logo", "--auto",
          "--list-ports", "--reply-end", "--rts-keying", "MODBUS/REPLY_END", "VELMORA_PORTS",
          "config.ini", "result:", "boards written:", "SIGINT", "Exit status", "64"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_F(CliSingleWriteTest, ListPortsListsTheLinkedPortsThatOpenInAscendingOrder) {
    platform::PseudoTerminal ports[3];
    // Neither the creation order 12, 2, 3 nor the text order, where "com12" comes before "com2",
    // gives the expected 2, 3, 12. Only sorting by number does.
    const int numbers[3] = {12, 2, 3};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ports[i].Create().ok());
        ASSERT_TRUE(ports[i].LinkSlaveAt(dir / ("com" + std::to_string(numbers[i]))).ok());
    }
    // A link whose target does not exist must be left out of the list.
    std::filesystem::create_symlink(dir / "nothing-here", dir / "com5");
    StartCli({"--list-ports"});
    EXPECT_EQ(cli.Rest(kStartMs),
              (Lines{"COM2\t" + dir / "com2", "COM3\t" + dir / "com3", "COM12\t" + dir / "com12"}));
    EXPECT_EQ(cli.Exit(kStartMs), 0);
}

// The one run that leaves options out: they come from config.ini beside the
// executable, as the desktop tool saved them.
TEST_F(CliSingleWriteTest, MissingOptionsComeFromConfigIniBesideTheExecutable) {
    const std::filesystem::path bin = dir.Path() / "bin";
    std::filesystem::create_directory(bin);
    // The tool looks for config.ini beside its own executable, so a copy in the test's directory
    // lets the test choose that file.
    std::filesystem::copy_file(VELMORA_CLI, bin / "velmora-cli");
    std::filesystem::permissions(bin / "velmora-cli", std::filesystem::perms::owner_all);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool starts.
    std::ofstream(bin / "config.ini") << "[COMM_PARAM]\r\nPROTOCOL=0\r\nCOMSTR1=4\r\n"
                                      << "[BMP_FILE]\r\nPATH=" << logo << "\r\n";
    StartSim("modbus", {}, 4);
    // Started directly and not through StartCli, because the copy has to run, and with no options
    // at all.
    ASSERT_TRUE(cli.Start((bin / "velmora-cli").string(), {}));
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
    const Lines lines = cli.Rest(1000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "result: written");
    EXPECT_TRUE(sim.WaitForLine("logo complete", kStartMs));
    // Neither the command line nor config.ini mentions the switch, so a run that is told nothing
    // about it switches on.
    EXPECT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();

    // Nothing saved: the run says which option is missing.
    std::ofstream(bin / "config.ini", std::ios::trunc) << "[COMM_PARAM]\r\nPROTOCOL=0\r\n";
    // The port and the logo path are now gone from config.ini while the protocol remains. An
    // option found nowhere counts as a usage error, status 64.
    ASSERT_TRUE(cli.Start((bin / "velmora-cli").string(), {}));
    const std::string errors = cli.Errors(kStartMs);
    EXPECT_EQ(cli.Exit(kStartMs), 64);
    EXPECT_NE(errors.find("give --port"), std::string::npos) << errors;
}

// The reply-end rule: --reply-end, else MODBUS/REPLY_END of config.ini; the
// trace says which one is in force, and the board gets its logo either way.
TEST_F(CliSingleWriteTest, TheReplyEndRuleComesFromTheOptionElseFromConfigIni) {
    const std::filesystem::path bin = dir.Path() / "bin";
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(VELMORA_CLI, bin / "velmora-cli");
    std::filesystem::permissions(bin / "velmora-cli", std::filesystem::perms::owner_all);
    std::ofstream(bin / "config.ini") << "[MODBUS]\r\nREPLY_END=length\r\n";
    const std::string trace = dir / "trace.txt";
    struct Case {
        std::vector<std::string> extra;
        const char* note;
    };
    // config.ini says length in both passes. The first pass takes it from there; in the second the
    // option gap must win over it.
    for (const Case& c : {Case{{}, "note reply end: length"},
                          Case{{"--reply-end", "gap"}, "note reply end: gap"}}) {
        SCOPED_TRACE(c.note);
        const std::string pbm = dir / "board.pbm";
        StartSim("modbus", {"--logo-out", pbm});
        std::vector<std::string> args = WriteArgs("modbus", "on");
        // Both passes name the same trace file, but they expect different notes, so a note left by
        // the first pass cannot satisfy the second.
        args.push_back("--trace=" + trace);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(cli.Start((bin / "velmora-cli").string(), args));
        EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
        EXPECT_NE(ReadFile(trace).find(c.note), std::string::npos) << ReadFile(trace);
        ExpectTheBoardShowsTheLogo(pbm);
    }
}

// The USB adapter pulled in the middle of the blocks: the run ends with a
// failure instead of hanging, and once it is back the next run writes.
TEST_F(CliSingleWriteTest, AnAdapterLostInTheMiddleEndsTheRunAndTheNextRunWrites) {
    StartSim("modbus");
    StartCli(WriteArgs("modbus", "on"));
    // Waiting for the first of 13 steps places the loss inside the write: the port is already open
    // and twelve steps are still to come.
    ASSERT_EQ(cli.WaitForPrefix("progress: 1/13", kModbusWriteMs), "progress: 1/13")
        << Transcripts();
    EXPECT_EQ(sim.Ask("lose-adapter"), "ok adapter lost");
    const int code = cli.Exit(kModbusWriteMs);
    EXPECT_NE(code, 0);
    // Exit gives -1 when the tool has not ended in time, which the check for a non-zero status
    // alone would accept as a failure.
    EXPECT_NE(code, -1) << "velmora-cli hangs without its adapter";
    const Lines lines = cli.Rest(1000);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string("failure: ") + kTextFailed);
    // Only the start of the line is fixed; the result number is left open.
    EXPECT_TRUE(StartsWith(lines.back(), "result: failed")) << lines.back();

    // The adapter returns at the same path, so the second run can use the same arguments and the
    // same simulator.
    EXPECT_EQ(sim.Ask("restore-adapter"), "ok adapter restored at " + dir / "com1");
    StartCli(WriteArgs("modbus", "on"));
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << cli.Errors(1000);
    const Lines again = cli.Rest(1000);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "result: written");
    EXPECT_TRUE(sim.WaitForLine("logo complete", kStartMs)) << sim.Transcript();
}
