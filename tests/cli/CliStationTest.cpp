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
#include "gang/StationEvent.h"
#include "gang/StationState.h"
#include "procedures/WriteCommands.h"
#include "records/Sha256.h"
#include "write/BoardOutcome.h"
#include "write/LogoBitmap.h"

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

// The contract of the station protocol, and the outcome table against real
// runs: each outcome reached on the simulated board, once printed for a person
// and once as events. The events are real velmora-cli output fed to the one
// parser and the phase machine; their human lines are what the person's run
// printed; the exit status, the board event, the record row and the banner
// are the outcome table's.
TEST_F(CliStationTest, EachOutcomeGivesTheTablesStatusEventRecordAndBanner) {
    struct Case {
        std::string protocol;
        std::string boardCommand;  // empty: a good board
        std::string onOff;
        BoardOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"modbus", "", "on", BoardOutcome::kWritten},
        {"modbus", "exception logo 2", "on", BoardOutcome::kNotSupported},
        {"modbus", "silent identify", "on", BoardOutcome::kNoIdentification},
        {"modbus", "stop-after-blocks 3", "on", BoardOutcome::kRequestFailed},
        {"hart", "", "off", BoardOutcome::kWritten},
        {"hart", "silent", "off", BoardOutcome::kNoAnswer},
        {"hart", "respond 7", "off", BoardOutcome::kWriteProtected},
        {"hart", "respond 64", "off", BoardOutcome::kNotSupported},
    };
    const std::string records = dir / "records.sqlite";
    int rows = 0;
    for (const Case& c : cases) {
        const OutcomeFacts& facts = FactsOf(c.outcome);
        SCOPED_TRACE(c.protocol + " " + c.boardCommand + ": " + std::string(facts.name));
        Lines human;
        Lines humanErrors;
        std::vector<gang::StationEvent> stream;
        for (const bool asEvents : {false, true}) {
            std::vector<std::string> simArgs = FastSim(c.protocol);
            if (!c.boardCommand.empty()) {
                simArgs.push_back("--board");
                simArgs.push_back(c.boardCommand);
            }
            StartSim(c.protocol, simArgs);
            std::vector<std::string> args = FastArgs(c.protocol, c.onOff);
            args.insert(args.end(), {"--record", records});
            if (asEvents) args.push_back("--events");
            StartCli(args);
            EXPECT_EQ(cli.Exit(kHartWriteMs), ExitCode(facts.exitStatus)) << Transcripts();
            const Lines out = cli.Rest(1000);
            const std::string errors = cli.Errors(1000);
            if (asEvents) {
                ParseEvents(out, "COM1");  // the fields every object has
                for (const std::string& line : out) {
                    const std::optional<gang::StationEvent> event = gang::ParseEvent(line);
                    ASSERT_TRUE(event.has_value()) << line;
                    EXPECT_NE(event->kind, gang::EventKind::kOther) << line;
                    stream.push_back(*event);
                }
                EXPECT_TRUE(ErrorLines(errors).empty()) << errors;
            } else {
                human = out;
                humanErrors = ErrorLines(errors);
            }
            sim.Ask("quit");
            EXPECT_EQ(sim.Exit(kStartMs), 0);
        }
        ASSERT_FALSE(stream.empty());

        // The stream through the phase machine: one board, the table's outcome,
        // a run that ended as it should.
        gang::StationState state;
        state.Started();
        Lines fromStream;
        Lines errorsFromStream;
        for (const gang::StationEvent& e : stream) {
            state.Apply(e);
            const gang::HumanLine line = gang::HumanLineOf(e);
            if (e.kind != gang::EventKind::kBoard && !line.text.empty())
                (line.toErrors ? errorsFromStream : fromStream).push_back(line.text);
        }
        state.Ended(true, 0, false);
        EXPECT_EQ(state.Phase(), gang::StationPhase::Stopped);
        EXPECT_EQ(state.Written() + state.Failed(), 1);
        ASSERT_TRUE(state.LastBoard().has_value());
        const gang::BoardReport& board = *state.LastBoard();
        EXPECT_EQ(board.result, facts.code);
        EXPECT_EQ(board.outcome, facts.name);
        EXPECT_EQ(board.written, facts.written);
        if (c.protocol == "modbus")
            EXPECT_EQ(board.boardType.has_value(), c.outcome != BoardOutcome::kNoIdentification);
        else
            EXPECT_EQ(board.uniqueAddress.has_value(), c.outcome != BoardOutcome::kNoAnswer);
        EXPECT_EQ(state.Banner(), facts.banner);
        EXPECT_EQ(state.BannerText(), facts.bannerText);
        const gang::StationEvent& end = stream.back();
        EXPECT_EQ(end.kind, gang::EventKind::kEnd);
        EXPECT_EQ(end.result, facts.code);
        EXPECT_EQ(end.outcome, facts.name);
        // What the person read is what the events say.
        EXPECT_EQ(fromStream, human);
        EXPECT_EQ(errorsFromStream, humanErrors);

        // Both runs are in the record, with the table's code.
        Child list{"velmora-cli records"};
        ASSERT_TRUE(list.Start(VELMORA_CLI, {"records", "--record", records, "--csv"}));
        EXPECT_EQ(list.Exit(kStartMs), 0);
        const Lines csv = list.Rest(1000);
        rows += 2;
        ASSERT_EQ(csv.size(), static_cast<std::size_t>(rows) + 1);
        for (std::size_t i = csv.size() - 2; i < csv.size(); ++i)
            EXPECT_NE(csv[i].find("," + std::to_string(facts.code) + ","), std::string::npos)
                << csv[i];
    }
}

// A station (--auto --keep-going --events) tells each failed board's outcome
// as the table names it, and goes on.
TEST_F(CliStationTest, AStationTellsEachBoardsOutcomeAsTheTableNamesIt) {
    StartSim("modbus", FastSim("modbus"));
    ASSERT_EQ(sim.Ask("remove"), "ok board removed");
    std::vector<std::string> args = FastArgs("modbus", "on");
    args.insert(args.end(), {"--auto", "--keep-going", "--events"});
    StartCli(args);
    const struct {
        const char* fault;
        BoardOutcome outcome;
    } boards[] = {
        {"exception logo 2", BoardOutcome::kNotSupported},
        {"stop-after-blocks 3", BoardOutcome::kRequestFailed},
        {"normal", BoardOutcome::kWritten},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.fault);
        ASSERT_EQ(sim.Ask("normal"), "ok faults cleared");
        ASSERT_TRUE(StartsWith(sim.Ask(b.fault), "ok"));
        ASSERT_EQ(sim.Ask("insert"), "ok board inserted");
        const Json board = WaitForEvent("board", kModbusWriteMs);
        ASSERT_FALSE(board.is_null()) << Transcripts();
        EXPECT_EQ(board["outcome"], std::string(FactsOf(b.outcome).name));
        EXPECT_EQ(board["result"], FactsOf(b.outcome).code);
        ASSERT_EQ(sim.Ask("remove"), "ok board removed");
        EXPECT_EQ(WaitForEvent("banner", kStartMs)["kind"], "idle") << Transcripts();
    }
    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    const std::vector<Json> rest = ParseEvents(cli.Rest(1000), "COM1");
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back()["boards_written"], 1);
    EXPECT_EQ(rest.back()["boards_failed"], 2);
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
    EXPECT_EQ(rest.back()["boards_written"], 1);
    EXPECT_EQ(rest.back()["boards_failed"], 2);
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
    EXPECT_EQ(rest.back()["boards_written"], 1);
    EXPECT_EQ(rest.back()["boards_failed"], 0);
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
