// The record of every board written, end to end: the form's commands over a
// pseudo-terminal to a simulated MODBUS or HART board, each single write and
// each board of an automatic run one row with what the write did, failures
// with their codes; and a shared PostgreSQL database that goes away in the
// middle of an automatic run and comes back.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BoardBench.h"
#include "PostgresServer.h"
#include "procedures/BoardRecorder.h"
#include "procedures/BoardWriteRecord.h"
#include "records/RecordColumns.h"
#include "records/Recorder.h"
#include "records/Sha256.h"
#include "records/SqliteRecordStore.h"
#include "write/StatusPanel.h"

using namespace velmora;
using velmora::test::BoardBench;
using velmora::test::Pattern;
using velmora::test::PostgresServer;

namespace {

using Row = std::map<std::string, std::string>;  // column name -> text, "NULL" for NULL

std::vector<Row> Rows(const std::string& path) {
    records::SqliteRecordStore store(path);
    std::vector<records::StoredRow> stored;
    EXPECT_FALSE(store.Select({}, stored));
    std::vector<Row> rows;
    for (const records::StoredRow& s : stored) {
        Row row;
        for (std::size_t i = 0; i < s.fields.size(); ++i) {
            const records::FieldValue& v = s.fields[i];
            row[records::RecordColumns()[i].name] = std::holds_alternative<std::string>(v)
                                                        ? std::get<std::string>(v)
                                                    : std::holds_alternative<std::int64_t>(v)
                                                        ? std::to_string(std::get<std::int64_t>(v))
                                                        : "NULL";
        }
        rows.push_back(row);
    }
    return rows;
}

// What a row says of the outcome: result code, written, counted, banner.
std::vector<std::string> Outcome(const Row& row) {
    return {row.at("result"), row.at("written"), row.at("counted"), row.at("banner")};
}

// The bench with a recorder attached for the test's length.
class RecordedBench : public ::testing::Test {
  protected:
    explicit RecordedBench(BoardBench::Protocol protocol) : bench(protocol) {}

    void SetUp() override {
        ASSERT_TRUE(bench.Start());
        ASSERT_TRUE(bench.StartUp());
    }
    void TearDown() override {
        if (boardRecorder) bench.form.observers.Remove(&*boardRecorder);
    }

    void Record(const std::string& sharedUrl = {}) {
        records::RecorderSettings settings;
        settings.localPath = path;
        settings.sharedUrl = sharedUrl;
        settings.origin = {"bench-7", "velmora", "2.0"};
        settings.retryMs = 200;
        settings.report = [this](const std::string& text) {
            std::lock_guard lock(messagesMutex);
            messages.push_back(text);
        };
        recorder = std::make_unique<records::Recorder>(settings);
        boardRecorder.emplace(*recorder);
        bench.form.observers.Add(&*boardRecorder);
    }

    std::vector<Row> Stored() {
        EXPECT_TRUE(recorder->WaitUntilIdle(30000));
        return Rows(path);
    }

    void WriteOnce() {
        SingleWriteCommand(bench.form);
        ASSERT_TRUE(bench.WaitWritersDone());
    }

    // One board of an automatic run: plugged in, its banner, taken away.
    void Board(const std::string& banner) {
        const int shown = bench.ui.Count(banner);
        bench.Insert();
        ASSERT_TRUE(bench.WaitForLine(banner, shown + 1));
        const int waiting = bench.ui.Count(BoardBench::kInsertBoard);
        bench.Remove();
        ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, waiting + 1));
    }

    BoardBench bench;
    std::string path = bench.dir / "records.sqlite";
    std::unique_ptr<records::Recorder> recorder;
    std::optional<BoardRecorder> boardRecorder;  // hands the bench's boards to recorder
    std::mutex messagesMutex;
    std::vector<std::string> messages;
};

class ModbusRecord : public RecordedBench {
  protected:
    ModbusRecord() : RecordedBench(BoardBench::kModbus) {}
};

class HartRecord : public RecordedBench {
  protected:
    HartRecord() : RecordedBench(BoardBench::kHart) {}
};

}  // namespace

TEST_F(ModbusRecord, EverySingleWriteIsARowWithTheLineTheBoardAndTheLogo) {
    Record();
    const auto frame = bench.LoadPicture(Pattern);
    WriteOnce();
    ASSERT_EQ(bench.ui.Banner(), BannerState::Succeeded);

    struct Case {
        const char* fault;
        std::vector<std::string> outcome;
        const char* boardType;
    } failures[] = {
        {"exception logo 2", {"5", "0", "0", kTextNotSupported}, "970"},
        {"exception logo 3", {"2", "0", "0", kTextFailed}, "970"},
        {"silent identify", {"9", "0", "0", kTextFailed}, "NULL"},
        // Counted after the twelfth block, before the switch was refused.
        {"exception switch 2", {"5", "0", "1", kTextNotSupported}, "970"},
    };
    for (const Case& c : failures) {
        bench.BoardCommand("normal");
        bench.BoardCommand(c.fault);
        WriteOnce();
    }
    bench.BoardCommand("normal");
    bench.SelectDisplaySwitch(0);
    WriteOnce();

    const std::vector<Row> rows = Stored();
    ASSERT_EQ(rows.size(), 6u);
    const Row& first = rows[0];
    EXPECT_EQ(first.at("station"), "bench-7");
    EXPECT_EQ(first.at("protocol"), "MODBUS");
    EXPECT_EQ(first.at("com_name"), "COM3");
    EXPECT_EQ(first.at("device_path"), bench.LinkPath());
    EXPECT_EQ(first.at("baud"), "9600");
    EXPECT_EQ(first.at("address"), "1");
    EXPECT_EQ(first.at("board_type"), "970");
    EXPECT_EQ(first.at("hart_unique_address"), "NULL");
    EXPECT_EQ(first.at("logo_path"), bench.dir / "logo.bmp");
    EXPECT_EQ(first.at("logo_sha256"), records::Sha256Hex(frame));
    EXPECT_EQ(first.at("display_switch"), "1");
    EXPECT_EQ(first.at("reply_end"), "gap");
    EXPECT_EQ(Outcome(first), (std::vector<std::string>{"0", "1", "1", kTextSucceeded}));
    // Twelve blocks at 9600 baud take well over half a second; a minute is far too long.
    EXPECT_GT(std::stoi(first.at("duration_ms")), 500);
    EXPECT_LT(std::stoi(first.at("duration_ms")), 60000);

    for (std::size_t i = 0; i < std::size(failures); ++i) {
        SCOPED_TRACE(failures[i].fault);
        EXPECT_EQ(Outcome(rows[i + 1]), failures[i].outcome);
        EXPECT_EQ(rows[i + 1].at("board_type"), failures[i].boardType);
    }
    // With the switch OFF no logo goes out.
    EXPECT_EQ(rows[5].at("display_switch"), "0");
    EXPECT_EQ(rows[5].at("logo_path"), "NULL");
    EXPECT_EQ(rows[5].at("logo_sha256"), "NULL");
    EXPECT_EQ(Outcome(rows[5]), (std::vector<std::string>{"0", "1", "1", kTextSucceeded}));
    EXPECT_LT(rows[0].at("written_at"), rows[5].at("written_at"));
}

// Another program holds the file locked: the board is written all the same,
// standard error says why its row waits, and the row is stored afterwards.
TEST_F(ModbusRecord, AWriteGoesOnWhileTheFileIsLocked) {
    Record();
    bench.LoadPicture(Pattern);
    WriteOnce();
    ASSERT_EQ(Stored().size(), 1u);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    WriteOnce();
    EXPECT_EQ(bench.ui.Banner(), BannerState::Succeeded);
    EXPECT_EQ(bench.ui.Text(kCounter), "2");
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            std::lock_guard lock(messagesMutex);
            return !messages.empty();
        },
        10000));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Stored().size(), 2u);
    std::lock_guard lock(messagesMutex);
    EXPECT_NE(messages.front().find("database is locked"), std::string::npos) << messages.front();
}

// Boards of a run are rows; the empty polls between them are not.
TEST_F(ModbusRecord, EachBoardOfAnAutomaticRunIsARow) {
    Record();
    bench.modbusPort.replyEnd = modbus::ReplyEndRule::Length;
    bench.LoadPicture(Pattern);
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard, 3));
    Board(BoardBench::kSucceeded);
    bench.BoardCommand("exception logo 2");
    Board(BoardBench::kNotSupported);
    bench.BoardCommand("normal");
    bench.BoardCommand("type 1234");
    Board(BoardBench::kSucceeded);
    StopCommand(bench.form);

    const std::vector<Row> rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Outcome(rows[0]), (std::vector<std::string>{"0", "1", "1", kTextSucceeded}));
    EXPECT_EQ(Outcome(rows[1]), (std::vector<std::string>{"5", "0", "0", kTextNotSupported}));
    EXPECT_EQ(rows[2].at("board_type"), "1234");
    for (const Row& row : rows)
        EXPECT_EQ(row.at("reply_end"), "length");
}

// Switch OFF keeps the HART writes short: command 0 and one command 199.
TEST_F(HartRecord, SingleAndAutomaticWritesWithTheBoardsIdentity) {
    Record();
    bench.SelectDisplaySwitch(0);
    WriteOnce();
    bench.BoardCommand("respond 7");
    WriteOnce();
    bench.BoardCommand("normal");
    bench.BoardCommand("silent");
    WriteOnce();
    bench.BoardCommand("normal");
    bench.BoardCommand("revision 7");
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    Board(BoardBench::kSucceeded);
    StopCommand(bench.form);

    const std::vector<Row> rows = Stored();
    ASSERT_EQ(rows.size(), 4u);
    const Row& first = rows[0];
    EXPECT_EQ(first.at("protocol"), "HART");
    EXPECT_EQ(first.at("com_name"), "COM3");
    EXPECT_EQ(first.at("device_path"), bench.LinkPath());
    EXPECT_EQ(first.at("baud"), "1200");
    EXPECT_EQ(first.at("address"), "0");
    EXPECT_EQ(first.at("board_type"), "NULL");
    // The unique address as the long frames carried it: the board's first
    // byte 0x60 goes out with its master and burst bits cleared.
    EXPECT_EQ(first.at("hart_unique_address"), "20813A5C71");
    const auto requests = bench.HartRequests();
    const auto longFrame = std::find_if(requests.begin(), requests.end(),
                                        [](const test::HartRequest& r) { return r.longAddress; });
    ASSERT_NE(longFrame, requests.end());
    EXPECT_EQ(longFrame->address, (test::Bytes{0x20, 0x81, 0x3A, 0x5C, 0x71}));
    EXPECT_EQ(first.at("hart_revision"), "5");
    EXPECT_EQ(first.at("reply_end"), "NULL");
    EXPECT_EQ(Outcome(first), (std::vector<std::string>{"0", "1", "1", kTextSucceeded}));
    EXPECT_EQ(Outcome(rows[1]), (std::vector<std::string>{"6", "0", "0", kTextWriteProtected}));
    // No answer to command 0: a result code of its own (WriteResult stays 0),
    // the banner says it failed, and there is no identity to record.
    EXPECT_EQ(Outcome(rows[2]), (std::vector<std::string>{"1", "0", "0", kTextFailed}));
    EXPECT_EQ(rows[2].at("hart_unique_address"), "NULL");
    EXPECT_EQ(rows[2].at("hart_revision"), "NULL");
    EXPECT_EQ(rows[3].at("hart_revision"), "7");
    EXPECT_EQ(Outcome(rows[3]), (std::vector<std::string>{"0", "1", "1", kTextSucceeded}));
}

// The shared server stops after two boards and comes back after two more:
// the run never notices, and every row arrives once, in the order written.
TEST_F(ModbusRecord, AutomaticRunGoesOnWhileTheSharedDatabaseIsAway) {
    if (PostgresServer::BinDir().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
    PostgresServer server;
    ASSERT_TRUE(server.Create());
    Record(server.Url());
    bench.LoadPicture(Pattern);
    bench.Remove();
    AutoWriteCommand(bench.form);
    ASSERT_TRUE(bench.WaitForLine(BoardBench::kInsertBoard));
    for (int board = 1; board <= 5; ++board) {
        SCOPED_TRACE("board " + std::to_string(board));
        if (board == 3) server.Stop();
        if (board == 5) {
            ASSERT_TRUE(server.Start());
        }
        Board(BoardBench::kSucceeded);
    }
    StopCommand(bench.form);
    EXPECT_EQ(bench.ui.Text(kCounter), "5");

    const std::vector<Row> local = Stored();
    ASSERT_EQ(local.size(), 5u);
    std::vector<std::vector<std::string>> expected;
    for (const Row& row : local)
        expected.push_back({row.at("uid")});
    EXPECT_EQ(server.Query("SELECT uid FROM board_writes ORDER BY id"), expected);
}
