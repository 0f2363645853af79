// The recorder with the bench's own SQLite file: rows stored in WAL mode with
// their origin and a unique id, the listing's filters and summary, a file that
// another program holds locked, a place where no file can be written, and the
// rows in hand at the end of the program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "RecorderFixture.h"
#include "ScopedEnv.h"
#include "records/RecordColumns.h"
#include "records/RecordListing.h"
#include "records/SqliteRecordStore.h"

using namespace velmora;
using namespace velmora::records;
using velmora::test::Messages;
using velmora::test::Row;
using velmora::test::Settings;
using velmora::test::TempDir;

namespace {

// One text field of every row the filter lets through, oldest first.
std::vector<std::string> Values(const std::string& path, const RecordFilter& filter,
                                const std::string& name) {
    SqliteRecordStore store(path);
    std::vector<StoredRow> rows;
    EXPECT_FALSE(store.Select(filter, rows)) << path;
    std::size_t index = 0;
    while (RecordColumns()[index].name != name)
        ++index;
    std::vector<std::string> values;
    for (const StoredRow& row : rows) {
        const FieldValue& v = row.fields[index];
        values.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                         : std::holds_alternative<std::int64_t>(v)
                             ? std::to_string(std::get<std::int64_t>(v))
                             : "NULL");
    }
    return values;
}

// A second connection, as another program holding the file.
class OtherConnection {
  public:
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == 0; }
    std::string Text(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }

  private:
    sqlite3* db_ = nullptr;
};

class SqliteRecorder : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir / "records.sqlite";
    Messages messages;
};

}  // namespace

TEST_F(SqliteRecorder, RowsAreStoredInWalModeWithTheirOriginAndAUid) {
    {
        Recorder recorder(Settings(path, messages));
        EXPECT_FALSE(std::filesystem::exists(path));  // created on first use
        for (int n = 1; n <= 3; ++n)
            recorder.Submit(Row(n));
        ASSERT_TRUE(recorder.WaitUntilIdle(10000));
    }
    OtherConnection db(path);
    EXPECT_EQ(db.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.Text("SELECT count(DISTINCT uid) FROM board_writes"), "3");
    EXPECT_EQ(db.Text("SELECT group_concat(station || '/' || program || '/' || version, ' ') "
                      "FROM board_writes"),
              "bench-1/velmora-cli/2.0 bench-1/velmora-cli/2.0 bench-1/velmora-cli/2.0");
    EXPECT_EQ(Values(path, {}, "duration_ms"), (std::vector<std::string>{"2001", "2002", "2003"}));
    EXPECT_TRUE(messages.Lines().empty());
}

TEST_F(SqliteRecorder, FiltersAndSummaryPerDayAndStation) {
    for (const char* station : {"bench-1", "bench-2"}) {
        Recorder recorder(Settings(path, messages, station));
        recorder.Submit(Row(1, 0, "2026-12-14"));
        recorder.Submit(Row(2, 9, "2026-12-15"));
        recorder.Submit(Row(3, 0, "2026-12-15"));
        recorder.Submit(Row(4, 5, "2026-12-16"));
    }
    const auto times = [&](const RecordFilter& filter) {
        return Values(path, filter, "written_at");
    };
    RecordFilter day;
    day.since = "2026-12-15";
    day.until = "2026-12-15";  // the whole day
    EXPECT_EQ(times(day).size(), 4u);
    day.station = "bench-2";
    EXPECT_EQ(times(day),
              (std::vector<std::string>{"2026-12-15T08:00:02.000Z", "2026-12-15T08:00:03.000Z"}));
    RecordFilter failed;
    failed.written = false;
    EXPECT_EQ(Values(path, failed, "result"), (std::vector<std::string>{"9", "9", "5", "5"}));
    RecordFilter code;
    code.result = 5;
    code.station = "bench-1";
    EXPECT_EQ(times(code), (std::vector<std::string>{"2026-12-16T08:00:04.000Z"}));
    RecordFilter untilHour;
    untilHour.until = "2026-12-14T08";
    EXPECT_EQ(times(untilHour).size(), 2u);

    SqliteRecordStore store(path);
    std::vector<DaySummary> days;
    ASSERT_FALSE(store.Summarise({}, days));
    ASSERT_EQ(days.size(), 6u);
    EXPECT_EQ(days[2].day, "2026-12-15");
    EXPECT_EQ(days[2].station, "bench-1");
    EXPECT_EQ(days[2].written, 1);
    EXPECT_EQ(days[2].failed, 1);
}

// Each row keeps the job it was written for; the summary by job counts the
// boards of each job apart, and those written without one under "-".
TEST_F(SqliteRecorder, EveryRowNamesItsJobAndTheSummaryCountsEachJob) {
    const std::string a(64, 'a');
    const std::string b = "3fa291c0" + std::string(56, '0');
    {
        Recorder recorder(Settings(path, messages));
        const auto submit = [&](int n, int result, const char* name, const std::string& sha) {
            BoardRecord row = Row(n, result, "2026-12-15");
            if (!sha.empty()) {
                row.jobName = name;
                row.jobSha256 = sha;
            }
            recorder.Submit(row);
        };
        submit(1, 0, "Kunde 7", a);
        submit(2, 9, "Kunde 7", a);
        submit(3, 0, "Kunde 7", a);
        submit(4, 0, "Kunde 8", b);
        submit(5, 0, "", "");
        ASSERT_TRUE(recorder.WaitUntilIdle(10000));
    }
    EXPECT_EQ(Values(path, {}, "job_name"),
              (std::vector<std::string>{"Kunde 7", "Kunde 7", "Kunde 7", "Kunde 8", "NULL"}));
    EXPECT_EQ(Values(path, {}, "job_sha256")[3], b);

    SqliteRecordStore store(path);
    std::vector<DaySummary> days;
    ASSERT_FALSE(store.Summarise({}, days, SummaryGroups::ByJob));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(SummaryTable(days, SummaryGroups::ByJob),
              "day\tstation\tjob\tcode\twritten\tfailed\n"
              "2026-12-15\tbench-1\t-\t-\t1\t0\n"
              "2026-12-15\tbench-1\tKunde 7\tAAAA-AAAA\t2\t1\n"
              "2026-12-15\tbench-1\tKunde 8\t3FA2-91C0\t1\t0\n");
}

// Another program holds the write lock: Submit still returns at once, one
// message says so, and the row is stored once the lock is gone. The trouble
// is told as a state too, once as it begins and once as it ends.
TEST_F(SqliteRecorder, ALockedFileCostsAMessageNotARow) {
    Messages trouble;
    RecorderSettings settings = Settings(path, messages);
    settings.troubleChanged = [sink = trouble.Sink()](bool troubled) {
        sink(troubled ? "troubled" : "untroubled");
    };
    Recorder recorder(settings);
    recorder.Submit(Row(1));
    ASSERT_TRUE(recorder.WaitUntilIdle(10000));

    OtherConnection other(path);
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    const std::int64_t before = platform::TickMs();
    for (int n = 2; n <= 4; ++n)
        recorder.Submit(Row(n));
    // Not one busy time-out, however late a loaded machine runs the test.
    EXPECT_LT(platform::TickMs() - before, SqliteRecordStore::kBusyTimeoutMs);
    EXPECT_TRUE(messages.WaitFor("database is locked"));
    EXPECT_FALSE(recorder.WaitUntilIdle(300));
    ASSERT_TRUE(other.Exec("COMMIT"));

    ASSERT_TRUE(recorder.WaitUntilIdle(10000));
    EXPECT_EQ(Values(path, {}, "duration_ms").size(), 4u);
    EXPECT_TRUE(messages.WaitFor("is written again"));
    EXPECT_EQ(messages.Lines().size(), 2u);  // one when it began, one when it ended
    EXPECT_EQ(trouble.Lines(), (std::vector<std::string>{"troubled", "untroubled"}));
}

TEST_F(SqliteRecorder, AFileThatCannotBeWrittenCostsAMessage) {
    std::vector<std::string> places;
    // A directory that is a file: no one can make the database there.
    std::ofstream(dir / "not-a-dir") << "x";
    places.push_back(dir / "not-a-dir/records.sqlite");
    if (::geteuid() != 0) {  // root writes read-only files all the same
        Recorder recorder(Settings(dir / "ro.sqlite", messages));
        recorder.Submit(Row(1));
        ASSERT_TRUE(recorder.WaitUntilIdle(10000));
        ::chmod((dir / "ro.sqlite").c_str(), 0444);
        places.push_back(dir / "ro.sqlite");
    }
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        Messages said;
        Recorder recorder(Settings(place, said));
        recorder.Submit(Row(2));
        EXPECT_TRUE(said.WaitFor(place));
        recorder.Finish();
        EXPECT_TRUE(said.WaitFor("1 rows could not be stored", 0));
    }
}

// A normal end stores every row submitted before it.
TEST_F(SqliteRecorder, RowsInHandAtTheEndAreStored) {
    {
        Recorder recorder(Settings(path, messages));
        for (int n = 0; n < 500; ++n)
            recorder.Submit(Row(n));
        recorder.Finish();
        recorder.Submit(Row(999));  // too late: dropped
    }
    EXPECT_EQ(Values(path, {}, "uid").size(), 500u);
}

// A file made by the version before the reply_end column: it is listed as it
// is, and the next row stored adds the column, the earlier rows without a value.
TEST_F(SqliteRecorder, AFileOfTheEarlierVersionGetsTheReplyEndColumn) {
    {
        OtherConnection earlier(path);
        ASSERT_TRUE(earlier.Exec(
            "CREATE TABLE board_writes (id INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE, "
            "written_at TEXT NOT NULL, station TEXT NOT NULL, program TEXT NOT NULL, "
            "version TEXT NOT NULL, protocol TEXT NOT NULL, com_name TEXT NOT NULL, "
            "device_path TEXT NOT NULL, baud INTEGER NOT NULL, address INTEGER NOT NULL, "
            "board_type INTEGER, hart_unique_address TEXT, hart_revision INTEGER, "
            "logo_path TEXT, logo_sha256 TEXT, display_switch INTEGER NOT NULL, "
            "result INTEGER NOT NULL, banner TEXT NOT NULL, written INTEGER NOT NULL, "
            "counted INTEGER NOT NULL, duration_ms INTEGER NOT NULL); "
            "INSERT INTO board_writes (uid, written_at, station, program, version, protocol, "
            "com_name, device_path, baud, address, display_switch, result, banner, written, "
            "counted, duration_ms) VALUES ('earlier', '2026-12-14T08:00:00.000Z', 'bench-1', "
            "'velmora-cli', '2.0', 'MODBUS', 'COM3', '/dev/ttyUSB0', 9600, 1, 1, 0, 'ok', 1, 1, "
            "2000);"));
    }
    EXPECT_EQ(Values(path, {}, "uid"), std::vector<std::string>{"earlier"});
    {
        Recorder recorder(Settings(path, messages));
        BoardRecord row = Row(1);
        row.replyEnd = "length";
        recorder.Submit(row);
        ASSERT_TRUE(recorder.WaitUntilIdle(10000));
    }
    EXPECT_EQ(Values(path, {}, "reply_end"), (std::vector<std::string>{"NULL", "length"}));
    // So are the columns added since.
    EXPECT_EQ(Values(path, {}, "job_name"), (std::vector<std::string>{"NULL", "NULL"}));
    EXPECT_TRUE(messages.Lines().empty()) << messages.Lines().front();
}
