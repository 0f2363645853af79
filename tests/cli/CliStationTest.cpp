// velmora-cli as a station of a gang: --events prints the same run as JSON
// Lines, and --keep-going lets an automatic run go on after a failed board
// once that board has been taken away.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"
#include "procedures/WriteCommands.h"
#include "records/Sha256.h"
#include "write/LogoBitmap.h"
#include "write/OneLine.h"

using namespace velmora;
using namespace velmora::test;
using Json = nlohmann::json;
using Lines = std::vector<std::string>;

namespace {

// The events of one run, each checked for the fields every event has.
std::vector<Json> ParseEvents(const Lines& lines, const std::string& port) {
    std::vector<Json> events;
    std::int64_t lastT = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const Json event = Json::parse(line, nullptr, false);
        EXPECT_FALSE(event.is_discarded());
        if (event.is_discarded()) continue;
        EXPECT_TRUE(event["event"].is_string());
        EXPECT_TRUE(event["t_ms"].is_number_integer());
        EXPECT_GE(event["t_ms"].get<std::int64_t>(), lastT);
        lastT = event["t_ms"].get<std::int64_t>();
        EXPECT_EQ(event["port"], port);
        events.push_back(event);
    }
    return events;
}

// The human line of an event that velmora-cli prints to standard output
// (out) or standard error (err); empty for events without one.
std::string HumanLine(const Json& e, bool& toErrors) {
    const std::string name = e["event"];
    toErrors = name == "message" || name == "prompt";
    if (name == "banner") {
        const std::string kind = e["kind"];
        const std::string label = kind == "idle"        ? "status"
                                  : kind == "writing"   ? "writing"
                                  : kind == "succeeded" ? "success"
                                                        : "failure";
        return label + ": " + OneLine(e["text"]);
    }
    if (name == "progress")
        return "progress: " + std::to_string(e["n"].get<int>()) + "/" +
               std::to_string(e["max"].get<int>());
    if (name == "written") return "written: " + std::to_string(e["count"].get<int>());
    if (name == "message" || name == "prompt") return name + ": " + OneLine(e["text"]);
    return "";
}

// The message and prompt lines of standard error.
Lines ErrorLines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (StartsWith(line, "message: ") || StartsWith(line, "prompt: ")) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class CliStationTest : public CliFixture {
  protected:
    std::vector<std::string> FastArgs(const std::string& protocol, const std::string& onOff) {
        std::vector<std::string> args = WriteArgs(protocol, onOff);
        if (protocol == "modbus") args[5] = "38400";
        return args;
    }
    std::vector<std::string> FastSim(const std::string& protocol) {
        return protocol == "modbus" ? std::vector<std::string>{"--baud", "38400"}
                                    : std::vector<std::string>{};
    }

    std::vector<Json> events;
    // The next event named name; the events before it are kept in events.
    Json WaitForEvent(const std::string& name, int timeoutMs) {
        const std::string line = cli.WaitFor(
            [&](const std::string& l) {
                const Json e = Json::parse(l, nullptr, false);
                if (e.is_discarded()) return false;
                events.push_back(e);
                return e["event"] == name;
            },
            timeoutMs);
        return line == Child::kNone ? Json() : Json::parse(line);
    }
};

}  // namespace

// Each run once with the human lines and once with --events: every line of
// the stream parses, says the same in the same order, and names its board.
TEST_F(CliStationTest, EveryEventParsesAndMatchesTheHumanOutput) {
    struct Case {
        std::string protocol;
        std::string boardCommand;  // empty: a good board
        std::string onOff;
        int exitCode;
        int result;  // the result code: 1 for a HART board that never answered
    };
    const std::vector<Case> cases = {
        {"modbus", "", "on", 0, 0},
        {"modbus", "exception logo 2", "on", 5, 5},
        {"modbus", "silent identify", "on", 9, 9},
        {"modbus", "stop-after-blocks 3", "on", 2, 2},
        {"hart", "", "off", 0, 0},
        {"hart", "silent", "off", 1, 1},
        {"hart", "respond 7", "off", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol + " " + c.boardCommand);
        Lines human;
        Lines humanErrors;
        std::vector<Json> stream;
        for (const bool asEvents : {false, true}) {
            std::vector<std::string> simArgs = FastSim(c.protocol);
            if (!c.boardCommand.empty()) {
                simArgs.push_back("--board");
                simArgs.push_back(c.boardCommand);
            }
            StartSim(c.protocol, simArgs);
            std::vector<std::string> args = FastArgs(c.protocol, c.onOff);
            if (asEvents) args.push_back("--events");
            StartCli(args);
            const int code = cli.Exit(kHartWriteMs);
            EXPECT_EQ(code, c.exitCode) << Transcripts();
            const Lines out = cli.Rest(1000);
            const std::string errors = cli.Errors(1000);
            if (asEvents) {
                stream = ParseEvents(out, "COM1");
                EXPECT_TRUE(ErrorLines(errors).empty()) << errors;
            } else {
                human = out;
                humanErrors = ErrorLines(errors);
            }
            sim.Ask("quit");
            EXPECT_EQ(sim.Exit(kStartMs), 0);
        }
        ASSERT_FALSE(stream.empty());
        ASSERT_FALSE(human.empty());
        // The human output ends in "result: ..." where the stream ends in "end".
        EXPECT_EQ(human.back(), c.exitCode == 0
                                    ? "result: written"
                                    : "result: failed (" + std::to_string(c.result) + ")");
        human.pop_back();
        const Json& end = stream.back();
        EXPECT_EQ(end["event"], "end");
        EXPECT_EQ(end["written"], c.exitCode == 0 ? 1 : 0);
        EXPECT_EQ(end["failed"], c.exitCode == 0 ? 0 : 1);
        EXPECT_EQ(end["result"], c.result);

        Lines fromStream;
        Lines errorsFromStream;
        int boards = 0;
        for (const Json& e : stream) {
            bool toErrors = false;
            const std::string line = HumanLine(e, toErrors);
            if (!line.empty()) (toErrors ? errorsFromStream : fromStream).push_back(line);
            if (e["event"] != "board") continue;
            ++boards;
            EXPECT_EQ(e["written"], c.exitCode == 0);
            EXPECT_TRUE(e["duration_ms"].is_number_integer());
            EXPECT_EQ(e["result"], c.result);
            if (c.protocol == "modbus" && c.exitCode != 9) EXPECT_TRUE(e.contains("board_type"));
            if (c.protocol == "hart" && c.exitCode != 1) {  // the board answered
                EXPECT_EQ(e["unique_address"].get<std::string>().size(), 10u);
                EXPECT_TRUE(e["revision"].is_number_integer());
            }
        }
        EXPECT_EQ(boards, 1);
        EXPECT_EQ(fromStream, human);
        EXPECT_EQ(errorsFromStream, humanErrors);
    }
}

// A port that cannot be opened: the form's box once, then an error event
// that says why, status 3.
TEST_F(CliStationTest, AStationThatCannotOpenItsPortSaysWhyInTheStream) {
    StartCli({"--protocol", "modbus", "--port", "COM7", "--switch", "off", "--auto", "--keep-going",
              "--events"});
    EXPECT_EQ(cli.Exit(kStartMs), 3);
    const std::vector<Json> stream = ParseEvents(cli.Rest(1000), "COM7");
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream[0]["event"], "message");
    EXPECT_EQ(stream[0]["text"], "错误: 打开串口失败!");
    EXPECT_EQ(stream[1]["event"], "error");
    EXPECT_EQ(stream[1]["text"], "COM7 (" + (dir / "com7") + "): no such device");
}

// A station started for one logo (--logo-sha256, as the gang window starts
// them) writes that logo and refuses a file that is another one by now.
TEST_F(CliStationTest, AStationToldItsLogosSha256RefusesAnyOtherLogo) {
    StartSim("modbus", FastSim("modbus"));
    const std::string sha256 = records::Sha256Hex(LogoFrameOf(ReadLogoFile(logo)));
    std::string other = sha256;
    other[0] = other[0] == '0' ? '1' : '0';
    for (const std::string& required : {other, sha256}) {
        SCOPED_TRACE(required);
        std::vector<std::string> args = FastArgs("modbus", "on");
        args.insert(args.end(), {"--logo-sha256", required, "--auto", "--keep-going", "--events"});
        StartCli(args);
        if (required != sha256) {
            EXPECT_EQ(cli.Exit(kStartMs), 65);
            const std::vector<Json> stream = ParseEvents(cli.Rest(1000), "COM1");
            ASSERT_FALSE(stream.empty());
            EXPECT_EQ(stream.back()["event"], "error");
            EXPECT_EQ(stream.back()["text"], kTextNotTheRequiredLogo);
            EXPECT_EQ(sim.Ask("status").rfind("ok", 0), 0u);
            EXPECT_EQ(sim.Transcript().find("identified"), std::string::npos)
                << "the refused run sent nothing";
            continue;
        }
        EXPECT_EQ(WaitForEvent("board", kModbusWriteMs)["written"], true) << Transcripts();
        cli.Signal(platform::ChildSignal::Terminate);
        EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    }
    EXPECT_TRUE(sim.WaitForLine("switch 1", kStartMs)) << sim.Transcript();
    EXPECT_EQ(sim.Ask("quit"), "ok quit");
    EXPECT_EQ(sim.Exit(kStartMs), 0);
}

// A failed board is reported, not written again while it stays on the
// fixture, and the run goes on with the next board once it is taken away;
// SIGTERM ends the run with its counts.
TEST_F(CliStationTest, KeepGoingWaitsForAFailedBoardToGoAndWritesTheNext) {
    StartSim("modbus", {"--baud", "38400"});
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    std::vector<std::string> args = FastArgs("modbus", "on");
    args.insert(args.end(), {"--auto", "--keep-going", "--events"});
    StartCli(args);
    ASSERT_FALSE(WaitForEvent("banner", kStartMs).is_null()) << Transcripts();
    for (const std::string fault : {"stop-after-blocks 3", "exception logo 2"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(StartsWith(sim.Ask(fault), "ok"));
        ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
        const Json board = WaitForEvent("board", kModbusWriteMs);
        ASSERT_FALSE(board.is_null()) << Transcripts();
        EXPECT_EQ(board["written"], false);
        if (fault == "stop-after-blocks 3") {
            // A plain failure: the prompt, then the wait for the board to go.
            // The board was no single write, and the prompt does not say so.
            EXPECT_EQ(WaitForEvent("prompt", kStartMs)["text"],
                      "写入失败！\n\n通讯协议：MODBUS\n当前COM：COM1\n请检查仪表类型和串口设置！");
            EXPECT_FALSE(WaitForEvent("waiting_removal", kStartMs).is_null());
        }
        // The failed board stays on the fixture, answering again: it is not
        // written a second time.
        ASSERT_EQ(sim.Ask("normal"), "ok faults cleared");
        const std::size_t before = events.size();
        EXPECT_TRUE(WaitForEvent("board", 1500).is_null()) << Transcripts();
        for (std::size_t i = before; i < events.size(); ++i)
            EXPECT_NE(events[i]["event"], "progress") << events[i].dump();
        ASSERT_EQ(sim.Ask("remove"), "ok board removed");
        const Json idle = WaitForEvent("banner", kStartMs);
        EXPECT_EQ(idle["kind"], "idle") << Transcripts();
    }
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    const Json written = WaitForEvent("board", kModbusWriteMs);
    EXPECT_EQ(written["written"], true) << Transcripts();
    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    const std::vector<Json> rest = ParseEvents(cli.Rest(1000), "COM1");
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back()["event"], "end");
    EXPECT_EQ(rest.back()["written"], 1);
    EXPECT_EQ(rest.back()["failed"], 2);
}

// A HART board of a revision the tool does not write ends no run with
// --keep-going: the message, the wait for it to go, then the next board.
TEST_F(CliStationTest, KeepGoingPassesOverAHartBoardOfAnotherRevision) {
    StartSim("hart", {"--board", "revision 6"});
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    StartCli({"--protocol", "hart", "--port", "COM1", "--switch", "off", "--auto", "--keep-going",
              "--events"});
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    EXPECT_EQ(WaitForEvent("message", kHartWriteMs)["text"], "HART版本错误：不是HART5或HART7版本。")
        << Transcripts();
    EXPECT_FALSE(WaitForEvent("waiting_removal", kStartMs).is_null());
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    ASSERT_TRUE(StartsWith(sim.Ask("revision 7"), "ok"));
    // Long enough for a presence probe to go unanswered even on a busy
    // machine: a board put back before the run has seen it gone is the same
    // board, and would rightly not be written.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
    const Json board = WaitForEvent("board", kHartWriteMs);
    EXPECT_EQ(board["written"], true) << Transcripts();
    EXPECT_EQ(board["revision"], 7);
    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kHartWriteMs), 0);
    const std::vector<Json> rest = ParseEvents(cli.Rest(1000), "COM1");
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back()["written"], 1);
    EXPECT_EQ(rest.back()["failed"], 0);
}

TEST_F(CliStationTest, OptionsThatDoNotGoTogetherAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "COM1", "--switch", "off", "--keep-going"},
        {"--port", "COM1", "--port", "COM2", "--switch", "off"},
        {"records", "--by", "port"},
        {"records", "--summary", "--by", "bench"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[args.size() - 1]);
        StartCli(args);
        EXPECT_EQ(cli.Exit(kStartMs), 64);
        EXPECT_NE(cli.Errors(1000).find("velmora-cli: "), std::string::npos);
    }
}
