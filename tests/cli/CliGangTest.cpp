// velmora-cli --auto with several --port: one station per port, each its own
// velmora-cli process on its own simulated board, under one supervisor.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"
#include "cli/StationArgs.h"
#include "gang/GangSupervisor.h"
#include "platform/SerialDevice.h"
#include "records/Sha256.h"
#include "write/ExitStatus.h"
#include "write/LogoBitmap.h"
#include "write/WriteControl.h"

using namespace velmora;
using namespace velmora::test;
using Lines = std::vector<std::string>;

namespace {

const std::string kSucceeded = std::string("success: ") + kTextSucceeded;
const std::string kWaiting = std::string("status: ") + kTextInsertBoard;

// The process of a station: the child of pid whose command line names com.
int StationPid(int supervisorPid, const std::string& com) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        int parent = 0;
        if (!(stat >> pid >> name >> state >> parent) || parent != supervisorPid) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string args((std::istreambuf_iterator<char>(cmdline)), {});
        if (args.find(std::string("--port") + '\0' + com + '\0') != std::string::npos)
            return std::stoi(pid);
    }
    return -1;
}

// Whether process pid has ended (gone, or a zombie nobody has reaped yet).
bool Ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
}

// One row of the summary table: station, written, failed, last result.
struct Row {
    int written = -1;
    int failed = -1;
    std::string last;
};
Row TableRow(const Lines& lines, const std::string& station) {
    for (const std::string& line : lines) {
        std::istringstream in(line);
        Row row;
        std::string first;
        if (!(in >> first >> row.written >> row.failed) || first != station) continue;
        std::getline(in >> std::ws, row.last);
        return row;
    }
    return {};
}

class CliGangTest : public CliFixture {
  protected:
    // A simulated board at COM number com, taken off its fixture.
    Child& StartBoard(int com, std::vector<std::string> extra = {}) {
        auto board = std::make_unique<Child>("board COM" + std::to_string(com));
        std::vector<std::string> args = {"--protocol", "modbus",
                                         "--baud",     "38400",
                                         "--link",     linkDir + "/com" + std::to_string(com),
                                         "--logo-out", Pbm(com)};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_TRUE(board->Start(VELMORA_BOARD_SIM, args));
        EXPECT_TRUE(StartsWith(board->WaitForPrefix("ready ", kStartMs), "ready "));
        EXPECT_EQ(board->Ask("remove"), "ok board removed");
        boards.push_back(std::move(board));
        return *boards.back();
    }
    std::string Pbm(int com) const { return dir / ("com" + std::to_string(com) + ".pbm"); }

    void StartGang(const std::vector<int>& coms, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--auto",   "--protocol", "modbus", "--baud", "38400",
                                         "--switch", "on",         "--logo", logo};
        args.insert(args.end(), extra.begin(), extra.end());
        for (int com : coms) {
            args.push_back("--port");
            args.push_back("COM" + std::to_string(com));
        }
        StartCli(args);
    }

    // Waits for every one of lines, in any order, among the supervisor's.
    bool WaitForAll(std::set<std::string> lines, int timeoutMs) {
        while (!lines.empty()) {
            const std::string line =
                cli.WaitFor([&](const std::string& l) { return lines.count(l); }, timeoutMs);
            if (line == Child::kNone) return false;
            lines.erase(line);
        }
        return true;
    }

    std::string AllTranscripts() const {
        std::string text = cli.Transcript();
        for (const auto& board : boards)
            text += board->Transcript();
        return text;
    }

    std::vector<std::unique_ptr<Child>> boards;
};

}  // namespace

// Four stations, two boards each: every board gets the logo, the lines say
// which station they come from, and SIGINT ends with the summary. Each board
// is one row of the record, each station's frames are in a trace of its own.
TEST_F(CliGangTest, FourStationsWriteTheirBoardsAtOnce) {
    for (int com = 1; com <= 4; ++com)
        StartBoard(com);
    const std::string records = dir / "records.sqlite";
    StartGang({1, 2, 3, 4}, {"--record", records, "--trace=" + std::string(dir / "trace.log")});
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (auto& board : boards)
            ASSERT_EQ(board->Ask("insert"), "ok board inserted");
        ASSERT_TRUE(WaitForAll({"COM1 " + kSucceeded, "COM2 " + kSucceeded, "COM3 " + kSucceeded,
                                "COM4 " + kSucceeded},
                               kModbusWriteMs))
            << AllTranscripts();
        for (int com = 1; com <= 4; ++com) {
            Child& board = *boards[com - 1];
            EXPECT_TRUE(board.WaitForLine("logo written to " + Pbm(com), kStartMs))
                << board.Transcript();
            const auto dots = PbmDots(ReadFile(Pbm(com)));
            ASSERT_TRUE(dots.has_value());
            EXPECT_TRUE(*dots == ExpectedDots()) << "COM" << com;
            std::filesystem::remove(Pbm(com));
            ASSERT_EQ(board.Ask("remove"), "ok board removed");
        }
        ASSERT_TRUE(WaitForAll(
            {"COM1 " + kWaiting, "COM2 " + kWaiting, "COM3 " + kWaiting, "COM4 " + kWaiting},
            kStartMs))
            << AllTranscripts();
    }
    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    const Lines rest = cli.Rest(1000);
    for (int com = 1; com <= 4; ++com) {
        const Row row = TableRow(rest, "COM" + std::to_string(com));
        EXPECT_EQ(row.written, 2) << AllTranscripts();
        EXPECT_EQ(row.failed, 0);
        EXPECT_EQ(row.last, "written");
    }
    EXPECT_EQ(TableRow(rest, "total").written, 8);
    const std::string transcript = cli.Transcript();
    EXPECT_NE(transcript.find("COM3 progress: 3/13"), std::string::npos);
    EXPECT_NE(transcript.find("COM4 written: 2"), std::string::npos);

    Child list{"velmora-cli records"};
    ASSERT_TRUE(
        list.Start(VELMORA_CLI, {"records", "--record", records, "--summary", "--by", "port"}));
    EXPECT_EQ(list.Exit(kStartMs), 0);
    const Lines summary = list.Rest(1000);
    ASSERT_EQ(summary.size(), 5u) << list.Transcript();
    EXPECT_EQ(summary[0], "day\tstation\tport\twritten\tfailed");
    for (int com = 1; com <= 4; ++com) {
        const std::string tail = "\tCOM" + std::to_string(com) + "\t2\t0";
        EXPECT_EQ(summary[com].substr(summary[com].size() - tail.size()), tail);
        const std::string trace = ReadFile(dir / ("trace-COM" + std::to_string(com) + ".log"));
        EXPECT_NE(trace.find(dir / ("com" + std::to_string(com))), std::string::npos);
        for (int other = 1; other <= 4; ++other) {
            if (other != com) {
                EXPECT_EQ(trace.find(dir / ("com" + std::to_string(other))), std::string::npos);
            }
        }
    }
}

// A job's quantity is counted over every station: once their boards make it
// up, each station is stopped after its board in hand, every row names the
// job, and the finished job does not start again.
TEST_F(CliGangTest, AGangOfAJobStopsOnceItsStationsHaveWrittenTheQuantity) {
    const std::string job = dir / "two.vjob";
    Child maker{"velmora-cli job new"};
    ASSERT_TRUE(maker.Start(VELMORA_CLI, {"job", "new", job, "--name", "Two", "--logo", logo,
                                          "--baud", "38400", "--quantity", "2"}));
    ASSERT_EQ(maker.Exit(kStartMs), 0) << maker.Errors(1000);
    for (int com = 1; com <= 2; ++com)
        StartBoard(com);
    const std::string records = dir / "records.sqlite";
    const std::vector<std::string> args = {"--auto", "--job", job,      "--record", records,
                                           "--port", "COM1",  "--port", "COM2"};
    StartCli(args);
    ASSERT_TRUE(WaitForAll({"COM1 " + kWaiting, "COM2 " + kWaiting}, kStartMs)) << AllTranscripts();
    for (auto& board : boards)
        ASSERT_EQ(board->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM1 " + kSucceeded, "COM2 " + kSucceeded}, kModbusWriteMs))
        << AllTranscripts();
    // The gang ends by itself, no signal given.
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0) << AllTranscripts();
    const Lines rest = cli.Rest(1000);
    EXPECT_NE(cli.Transcript().find("job: 2 / 2 boards written: the job is done"),
              std::string::npos)
        << AllTranscripts();
    EXPECT_EQ(TableRow(rest, "total").written, 2) << AllTranscripts();

    Child list{"velmora-cli records"};
    ASSERT_TRUE(
        list.Start(VELMORA_CLI, {"records", "--record", records, "--summary", "--by", "job"}));
    EXPECT_EQ(list.Exit(kStartMs), 0);
    const Lines summary = list.Rest(1000);
    ASSERT_EQ(summary.size(), 2u) << list.Transcript();
    EXPECT_NE(summary[1].find("\tTwo\t"), std::string::npos) << summary[1];
    EXPECT_EQ(summary[1].substr(summary[1].size() - 4), "\t2\t0");

    StartCli(args);
    EXPECT_EQ(cli.Exit(kStartMs), 65);
    EXPECT_NE(cli.Errors(1000).find("the job is finished"), std::string::npos);
}

// A failed board, a station killed and a pulled adapter, each on one station
// while the others go on writing; no board is counted twice or lost.
TEST_F(CliGangTest, AFaultOnOneStationLeavesTheOthersWriting) {
    Child& first = StartBoard(1);
    Child& second = StartBoard(2, {"--board", "stop-after-blocks 3"});
    Child& third = StartBoard(3);
    StartGang({1, 2, 3});
    for (Child* board : {&first, &second, &third})
        ASSERT_EQ(board->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll(
        {"COM1 " + kSucceeded, "COM3 " + kSucceeded, std::string("COM2 failure: ") + kTextFailed,
         "COM2 removal: waiting for the failed board to be taken away"},
        kModbusWriteMs))
        << AllTranscripts();

    // The third station's process is killed; the supervisor says so.
    const int station = StationPid(cli.Pid(), "COM3");
    ASSERT_GT(station, 0);
    ASSERT_EQ(::kill(station, SIGKILL), 0);

    // The second station's adapter is pulled while the first writes a board.
    ASSERT_EQ(second.Ask("remove"), "ok board removed");
    ASSERT_EQ(second.Ask("lose-adapter"), "ok adapter lost");
    ASSERT_EQ(first.Ask("remove"), "ok board removed");
    ASSERT_TRUE(WaitForAll({"COM1 " + kWaiting}, kStartMs)) << AllTranscripts();
    ASSERT_EQ(first.Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM1 " + kSucceeded}, kModbusWriteMs)) << AllTranscripts();
    ASSERT_TRUE(StartsWith(second.Ask("restore-adapter"), "ok adapter restored"));
    ASSERT_EQ(second.Ask("normal"), "ok faults cleared");
    ASSERT_EQ(second.Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM2 " + kSucceeded}, kModbusWriteMs)) << AllTranscripts();

    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), ExitCode(ExitStatus::kStationLost));
    const Lines rest = cli.Rest(1000);
    const std::string errors = cli.Errors(1000);
    EXPECT_NE(errors.find("COM3 station stopped unexpectedly (exit status 137)"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("COM2 notice: COM2 串口已断开"), std::string::npos) << errors;
    EXPECT_NE(errors.find("COM2 notice: COM2 串口已重新连接"), std::string::npos) << errors;
    const Row one = TableRow(rest, "COM1");
    const Row two = TableRow(rest, "COM2");
    const Row three = TableRow(rest, "COM3");
    EXPECT_EQ(one.written, 2) << AllTranscripts();
    EXPECT_EQ(one.failed, 0);
    EXPECT_EQ(two.written, 1);
    EXPECT_EQ(two.failed, 1);
    EXPECT_EQ(two.last, "written");
    EXPECT_EQ(three.written, 1);
    EXPECT_EQ(three.failed, 0);
    EXPECT_EQ(three.last, "stopped unexpectedly (exit 137)");
    EXPECT_EQ(TableRow(rest, "total").written, 4);
    EXPECT_EQ(TableRow(rest, "total").failed, 1);
}

// A station killed in the middle of a board cannot tell of it: the
// supervisor records that board as failed (result 12), counts it, says so in
// the events, and ends with the status of a lost station.
TEST_F(CliGangTest, ABoardWhoseStationIsKilledInItsMiddleIsRecordedAndCountedAsFailed) {
    const std::string records = dir / "records.sqlite";
    StartBoard(1);
    StartBoard(2);
    StartGang({1, 2}, {"--record", records, "--events"});
    Lines seen;  // every object the supervisor printed
    const auto until = [&](const std::string& part) {
        return cli.WaitFor(
            [&](const std::string& l) {
                seen.push_back(l);
                return l.find(part) != std::string::npos;
            },
            kModbusWriteMs);
    };
    ASSERT_EQ(boards[0]->Ask("insert"), "ok board inserted");
    ASSERT_NE(until(R"("n":3)"), Child::kNone) << AllTranscripts();
    const int station = StationPid(cli.Pid(), "COM1");
    ASSERT_GT(station, 0);
    ASSERT_EQ(::kill(station, SIGKILL), 0);
    ASSERT_NE(until("station_lost"), Child::kNone) << AllTranscripts();
    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), ExitCode(ExitStatus::kStationLost));
    for (const std::string& line : cli.Rest(1000))
        seen.push_back(line);

    std::vector<nlohmann::json> lost;
    nlohmann::json end;
    for (const std::string& line : seen) {
        const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_discarded()) continue;
        if (e["event"] == "board" && e.value("lost", false)) lost.push_back(e);
        if (e["event"] == "gang_end") end = e;
    }
    ASSERT_EQ(lost.size(), 1u) << AllTranscripts();
    EXPECT_EQ(lost[0]["port"], "COM1");
    EXPECT_EQ(lost[0]["result"], kResultStationLost);
    EXPECT_EQ(lost[0]["written"], false);
    EXPECT_EQ(end["boards_failed"], 1);
    EXPECT_FALSE(end.contains("port"));

    Child list{"velmora-cli records"};
    ASSERT_TRUE(list.Start(VELMORA_CLI, {"records", "--record", records, "--csv"}));
    EXPECT_EQ(list.Exit(kStartMs), 0);
    const Lines rows = list.Rest(1000);
    ASSERT_EQ(rows.size(), 2u) << "one board, one row";
    EXPECT_NE(rows[1].find(",COM1,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("," + std::to_string(kResultStationLost) + ","), std::string::npos)
        << rows[1];
    EXPECT_NE(rows[1].find("工位意外停止，当前板卡未写完"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find(records::Sha256Hex(LogoFrameOf(ReadLogoFile(logo)))), std::string::npos)
        << rows[1];
}

// A stop while two boards are being written: both are finished first; a
// third station that does not answer the stop (frozen) is ended after the
// limit and reported. VELMORA_TRACE gives each station a trace of its own.
TEST_F(CliGangTest, AStopFinishesTheBoardInHandOnEveryStation) {
    ScopedEnv stopWait{"VELMORA_STOP_WAIT_MS", "1500"};
    ScopedEnv trace{"VELMORA_TRACE", dir / "env.trace"};
    for (int com = 1; com <= 3; ++com)
        StartBoard(com);
    StartGang({1, 2, 3});
    ASSERT_TRUE(WaitForAll({"COM1 " + kWaiting, "COM2 " + kWaiting, "COM3 " + kWaiting}, kStartMs))
        << AllTranscripts();
    const int frozen = StationPid(cli.Pid(), "COM3");
    ASSERT_GT(frozen, 0);
    ASSERT_EQ(::kill(frozen, SIGSTOP), 0);
    for (int com = 1; com <= 2; ++com)
        ASSERT_EQ(boards[com - 1]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM1 progress: 2/13", "COM2 progress: 2/13"}, kModbusWriteMs))
        << AllTranscripts();
    cli.Signal(platform::ChildSignal::Terminate);
    ASSERT_TRUE(WaitForAll({"COM1 " + kSucceeded, "COM2 " + kSucceeded}, kModbusWriteMs))
        << AllTranscripts();
    EXPECT_EQ(cli.Exit(kModbusWriteMs), ExitCode(ExitStatus::kStationLost));
    const Lines rest = cli.Rest(1000);
    EXPECT_EQ(TableRow(rest, "total").written, 2) << AllTranscripts();
    EXPECT_EQ(TableRow(rest, "COM3").last, "ended: did not answer the stop");
    EXPECT_NE(cli.Errors(1000).find("COM3 station did not answer the stop within 1500 ms"),
              std::string::npos);
    for (int com = 1; com <= 2; ++com) {
        EXPECT_TRUE(boards[com - 1]->WaitForLine("switch 1", kStartMs))
            << boards[com - 1]->Transcript();
        const std::string own = ReadFile(dir / ("env-COM" + std::to_string(com) + ".trace"));
        EXPECT_NE(own.find("TX"), std::string::npos) << own;
    }
}

// A supervisor killed outright leaves no station behind holding its port: the
// one writing finishes its board, the one waiting ends at once.
TEST_F(CliGangTest, AKilledSupervisorLeavesNoStationRunning) {
    for (int com = 1; com <= 2; ++com)
        StartBoard(com);
    StartGang({1, 2});
    ASSERT_TRUE(WaitForAll({"COM1 " + kWaiting, "COM2 " + kWaiting}, kStartMs)) << AllTranscripts();
    const int stations[] = {StationPid(cli.Pid(), "COM1"), StationPid(cli.Pid(), "COM2")};
    ASSERT_GT(stations[0], 0);
    ASSERT_GT(stations[1], 0);
    ASSERT_EQ(boards[0]->Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM1 progress: 2/13"}, kModbusWriteMs)) << AllTranscripts();
    cli.Signal(platform::ChildSignal::Kill);
    EXPECT_TRUE(boards[0]->WaitForLine("switch 1", kModbusWriteMs)) << boards[0]->Transcript();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!Ended(stations[0]) || !Ended(stations[1])) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Ended(stations[0]));
    EXPECT_TRUE(Ended(stations[1]));
}

// Refused before anything is written: a port named twice, a port another
// program holds. A port that is not there is reported and the others go on;
// with no station started the status is 3.
TEST_F(CliGangTest, PortsThatCannotServeAreRefusedOrReported) {
    Child& first = StartBoard(1);
    StartBoard(2);
    platform::SerialDevice holder;  // another program has COM2
    ASSERT_TRUE(holder.Open(dir / "com2").ok());
    struct Case {
        std::vector<int> ports;
        int exitCode;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{1, 3, 1}, 64, "COM1 is named twice"},
        {{1, 2}, 64, "COM2 (" + std::string(dir / "com2") + ") is held by another program"},
        {{8, 9}, 3, "COM9 error: COM9 (" + (dir / "com9") + "): no such device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        StartGang(c.ports);
        EXPECT_EQ(cli.Exit(kStartMs), c.exitCode);
        const std::string errors = cli.Errors(1000);
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        // Refused: not one station was started.
        if (c.exitCode == 64) {
            EXPECT_TRUE(cli.Rest(1000).empty());
        }
    }

    // COM9 is missing: reported, and COM1 writes its board.
    StartGang({1, 9});
    ASSERT_EQ(first.Ask("insert"), "ok board inserted");
    ASSERT_TRUE(WaitForAll({"COM1 " + kSucceeded}, kModbusWriteMs)) << AllTranscripts();
    cli.Signal(platform::ChildSignal::Interrupt);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    const Lines rest = cli.Rest(1000);
    EXPECT_EQ(TableRow(rest, "COM1").written, 1) << AllTranscripts();
    EXPECT_EQ(TableRow(rest, "COM9").last,
              "not started: COM9 (" + (dir / "com9") + "): no such device");
}

// With --events the stations' objects are passed through as they are, and
// the gang's own last object sums them up.
TEST_F(CliGangTest, WithEventsTheStationsObjectsArePassedThrough) {
    for (int com = 1; com <= 2; ++com)
        StartBoard(com);
    StartGang({1, 2}, {"--events"});
    for (auto& board : boards)
        ASSERT_EQ(board->Ask("insert"), "ok board inserted");
    std::set<std::string> written;
    while (written.size() < 2) {
        const std::string line = cli.WaitFor(
            [](const std::string& l) { return l.find("\"board\"") != std::string::npos; },
            kModbusWriteMs);
        ASSERT_NE(line, Child::kNone) << AllTranscripts();
        const nlohmann::json board = nlohmann::json::parse(line);
        EXPECT_EQ(board["written"], true) << line;
        written.insert(board["port"].get<std::string>());
    }
    EXPECT_EQ(written, (std::set<std::string>{"COM1", "COM2"}));
    cli.Signal(platform::ChildSignal::Terminate);
    EXPECT_EQ(cli.Exit(kModbusWriteMs), 0);
    const Lines rest = cli.Rest(1000);
    std::set<std::string> ended;
    for (const std::string& line : rest) {
        const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(e.is_discarded()) << line;
        if (e["event"] == "end") ended.insert(e["port"].get<std::string>());
    }
    EXPECT_EQ(ended, (std::set<std::string>{"COM1", "COM2"}));
    ASSERT_FALSE(rest.empty());
    const nlohmann::json last = nlohmann::json::parse(rest.back());
    EXPECT_EQ(last["event"], "gang_end");
    EXPECT_EQ(last["boards_written"], 2);
    EXPECT_EQ(last["boards_failed"], 0);
    EXPECT_EQ(last["stations"], 2);
}

TEST(GangStationArgs, EachStationGetsItsPortItsStreamAndItsOwnTraceFile) {
    EXPECT_EQ(StationArgs({"--auto", "--port", "COM3", "--baud", "9600", "--port=4", "--events",
                           "--trace=/tmp/t.log", "--logo", "a.bmp", "--trace"},
                          4),
              (Lines{"--auto", "--baud", "9600", "--trace=/tmp/t-COM4.log", "--logo", "a.bmp",
                     "--trace", "--keep-going", "--events", "--port", "COM4"}));
    EXPECT_EQ(gang::StationFileName("trace", "COM4"), "trace-COM4");
    EXPECT_EQ(gang::StationFileName("/a.b/trace", "COM4"), "/a.b/trace-COM4");
    EXPECT_EQ(gang::StationFileName("/a/.trace", "COM4"), "/a/.trace-COM4");
}
