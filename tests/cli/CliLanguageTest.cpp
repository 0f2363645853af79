// velmora-cli in English (--lang en, or LANGUAGE=en in config.ini) against
// velmora-board-sim: the banners, prompts and messages change; the labels,
// result lines, counts, exit statuses and event names do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFixture.h"

using namespace velmora;
using namespace velmora::test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// The English of the banners, as an operator reads them.
const std::string kWriting = "Writing, please wait... ...";
const std::string kSucceeded = "Written, insert a new board... ...";
const std::string kFailed = "Write failed, insert a new board... ...";
const std::string kInsertBoard = "Insert a new board... ...";
const std::string kRunStopped = " (automatic writing stopped)";

class CliLanguageTest : public CliFixture {};

}  // namespace

TEST_F(CliLanguageTest, ASingleWriteInEnglish) {
    StartSim("modbus");
    std::vector<std::string> args = WriteArgs("modbus", "off");
    args.insert(args.end(), {"--lang", "en"});
    StartCli(args);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    EXPECT_EQ(cli.Rest(1000), (Lines{"writing: " + kWriting, "progress: 1/2", "progress: 2/2",
                                     "written: 1", "success: " + kSucceeded, "result: written"}));
    sim.Ask("quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);

    // A board that fails: its banner and the failure prompt in English, the
    // result line and the status as ever.
    StartSim("modbus", {"--board", "silent identify"});
    StartCli(args);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 9);
    const Lines lines = cli.Rest(1000);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "failure: " + kFailed);
    EXPECT_EQ(lines.back(), "result: failed (9)");
    const std::string errors = cli.Errors(1000);
    EXPECT_NE(errors.find("prompt: Single write failed! Protocol: MODBUS COM port: COM1 "
                          "Please check the instrument type and the port settings!"),
              std::string::npos)
        << errors;
    sim.Ask("quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
}

// LANGUAGE=en in the config.ini beside the executable; --lang zh_CN wins over it.
TEST_F(CliLanguageTest, AnAutomaticRunInTheLanguageOfConfigIni) {
    const std::string bin = dir / "bin";
    fs::create_directory(bin);
    fs::copy_file(cliCommand.front(), bin + "/velmora-cli");
    cliCommand.front() = bin + "/velmora-cli";
    std::ofstream(bin + "/config.ini") << "[UI]\nLANGUAGE=en\n";

    StartSim("modbus", {"--board", "silent identify"});
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    std::vector<std::string> args = WriteArgs("modbus", "on");
    args.push_back("--auto");
    StartCli(args);
    ASSERT_EQ(cli.WaitForPrefix("status: " + kInsertBoard, kStartMs), "status: " + kInsertBoard)
        << Transcripts();
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 9);
    const Lines rest = cli.Rest(1000);
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest[rest.size() - 2], "failure: " + kFailed + kRunStopped);
    EXPECT_EQ(rest.back(), "boards written: 0, failed: 1");
    sim.Ask("quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);

    // The events: names and fields as ever, the banner's text in English.
    StartSim("modbus");
    args = WriteArgs("modbus", "off");
    args.push_back("--events");
    StartCli(args);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    std::string events;
    for (const std::string& line : cli.Rest(1000))
        events += line + "\n";
    EXPECT_NE(events.find("\"event\":\"banner\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"text\":\"" + kSucceeded + "\""), std::string::npos) << events;
    sim.Ask("quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);

    StartSim("modbus");
    args = WriteArgs("modbus", "off");
    args.insert(args.end(), {"--lang", "zh_CN"});
    StartCli(args);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    EXPECT_EQ(cli.Rest(1000).back(), "result: written");
    EXPECT_NE(cli.Transcript().find(std::string("success: ") + kTextSucceeded), std::string::npos)
        << cli.Transcript();
}
