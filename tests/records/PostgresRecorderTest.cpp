// The recorder with a shared PostgreSQL database, on a server of the test's
// own: the table made on first use, rows sent in order, the server stopped
// while rows come in and started again (each row arrives once, in order), and
// a resend of rows the server already has.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PostgresServer.h"
#include "RecorderFixture.h"
#include "WaitUntil.h"
#include "records/PostgresRecordStore.h"
#include "records/RecordListing.h"
#include "records/SqliteRecordStore.h"

using namespace velmora;
using namespace velmora::records;
using velmora::test::Messages;
using velmora::test::PostgresServer;
using velmora::test::Row;
using velmora::test::TempDir;
using velmora::test::WaitUntil;

namespace {

class PostgresRecorder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PostgresServer::BinDir().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
        ASSERT_TRUE(server.Create());
    }

    RecorderSettings Settings() {
        RecorderSettings settings = velmora::test::Settings(dir / "records.sqlite", messages);
        settings.sharedUrl = server.Url();
        return settings;
    }

    // duration_ms of the server's rows in the order they arrived.
    std::vector<std::string> Arrived() const {
        std::vector<std::string> order;
        for (const auto& row : server.Query("SELECT duration_ms FROM board_writes ORDER BY id"))
            order.push_back(row[0]);
        return order;
    }

    std::size_t Outbox() {
        SqliteRecordStore store(dir / "records.sqlite");
        std::vector<StoredRow> rows;
        EXPECT_FALSE(store.Outbox(1000, rows));
        return rows.size();
    }

    TempDir dir;
    PostgresServer server;
    Messages messages;
};

std::vector<std::string> Durations(int from, int to) {
    std::vector<std::string> d;
    for (int n = from; n <= to; ++n)
        d.push_back(std::to_string(2000 + n));
    return d;
}

}  // namespace

TEST_F(PostgresRecorder, RowsReachTheSharedTableWithEveryColumn) {
    Recorder recorder(Settings());
    BoardRecord hart = Row(1);
    hart.protocol = "HART";
    hart.boardType.reset();
    hart.hartUniqueAddress = "263A5C7100";
    hart.hartRevision = 7;
    hart.logoSha256 = std::string(64, 'a');
    recorder.Submit(hart);
    recorder.Submit(Row(2, 9));
    ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());

    const auto rows = server.Query(
        "SELECT station, protocol, board_type, hart_unique_address, hart_revision, result, "
        "written, counted, banner, to_char(written_at AT TIME ZONE 'UTC', "
        "'YYYY-MM-DD HH24:MI:SS.MS') FROM board_writes ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"bench-1", "HART", "", "263A5C7100", "7", "0", "t",
                                                 "t", "写入成功，请插入新板卡... ...",
                                                 "2026-12-15 08:00:01.000"}));
    EXPECT_EQ(rows[1][2], "970");
    EXPECT_EQ(rows[1][5], "9");
    EXPECT_EQ(rows[1][6], "f");
    EXPECT_EQ(Outbox(), 0u);
    EXPECT_TRUE(messages.Lines().empty());
}

TEST_F(PostgresRecorder, RowsWaitWhileTheServerIsDownAndArriveOnceInOrder) {
    Recorder recorder(Settings());
    for (int n = 1; n <= 3; ++n)
        recorder.Submit(Row(n));
    ASSERT_TRUE(recorder.WaitUntilIdle(20000));

    server.Stop();
    for (int n = 4; n <= 8; ++n) {
        recorder.Submit(Row(n));
        platform::SleepMs(50);
    }
    EXPECT_TRUE(messages.WaitFor("rows wait in"));
    EXPECT_FALSE(recorder.WaitUntilIdle(500));
    // The recording thread stores the last rows in its own time.
    EXPECT_TRUE(WaitUntil([&] { return Outbox() >= 5; }, 20'000));
    EXPECT_EQ(Outbox(), 5u);  // kept in the bench's file meanwhile

    ASSERT_TRUE(server.Start());
    recorder.Submit(Row(9));
    ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());
    EXPECT_EQ(Arrived(), Durations(1, 9));
    EXPECT_EQ(Outbox(), 0u);
    EXPECT_TRUE(messages.WaitFor("is written again", 0));
}

// Rows left in the outbox when a program ended are sent by the next one,
// and a row the server already has (its acknowledgement lost) is not doubled.
TEST_F(PostgresRecorder, AResendAfterALostAcknowledgementIsNotDoubled) {
    {
        RecorderSettings settings = Settings();
        settings.sharedUrl = "postgresql:///postgres?host=" + (dir / "nowhere");
        Recorder recorder(settings);
        for (int n = 1; n <= 4; ++n)
            recorder.Submit(Row(n));
    }
    ASSERT_EQ(Outbox(), 4u);
    {
        // Two of them reach the server, but the bench's file does not learn it.
        SqliteRecordStore local(dir / "records.sqlite");
        std::vector<StoredRow> rows;
        ASSERT_FALSE(local.Outbox(2, rows));
        PostgresRecordStore shared(server.Url());
        ASSERT_FALSE(shared.Send(rows));
    }
    Recorder recorder(Settings());
    ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());
    EXPECT_EQ(Arrived(), Durations(1, 4));
    EXPECT_EQ(server.Query("SELECT count(DISTINCT uid) FROM board_writes")[0][0], "4");
}

// A table made by the version before the reply_end column: every bench adds
// it when it first connects, the rows already there left without a value.
TEST_F(PostgresRecorder, ATableOfTheEarlierVersionGetsTheReplyEndColumn) {
    server.Query(
        "CREATE TABLE board_writes (id BIGSERIAL PRIMARY KEY, uid TEXT NOT NULL UNIQUE, "
        "written_at TIMESTAMPTZ NOT NULL, station TEXT NOT NULL, program TEXT NOT NULL, "
        "version TEXT NOT NULL, protocol TEXT NOT NULL, com_name TEXT NOT NULL, "
        "device_path TEXT NOT NULL, baud BIGINT NOT NULL, address BIGINT NOT NULL, "
        "board_type BIGINT, hart_unique_address TEXT, hart_revision BIGINT, logo_path TEXT, "
        "logo_sha256 TEXT, display_switch BIGINT NOT NULL, result BIGINT NOT NULL, "
        "banner TEXT NOT NULL, written BOOLEAN NOT NULL, counted BOOLEAN NOT NULL, "
        "duration_ms BIGINT NOT NULL); "
        "INSERT INTO board_writes (uid, written_at, station, program, version, protocol, "
        "com_name, device_path, baud, address, display_switch, result, banner, written, "
        "counted, duration_ms) VALUES ('earlier', '2026-12-14T08:00:00Z', 'bench-1', "
        "'velmora-cli', '2.0', 'MODBUS', 'COM3', '/dev/ttyUSB0', 9600, 1, 1, 0, 'ok', true, "
        "true, 2000)");
    Recorder recorder(Settings());
    BoardRecord length = Row(1);
    length.replyEnd = "length";
    recorder.Submit(length);
    recorder.Submit(Row(2));
    ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());
    const auto rows =
        server.Query("SELECT uid, coalesce(reply_end, '-') FROM board_writes ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"earlier", "-"}));
    EXPECT_EQ(rows[1][1], "length");
    EXPECT_EQ(rows[2][1], "-");
}

// The whole line's record: two benches send their rows to the shared
// database, and its listing and summaries are every bench's, with the same
// filters and the same answers as each bench's own file gives for its rows.
TEST_F(PostgresRecorder, TheLinesRecordHasEveryBenchsRowsWithTheSameFiltersAndSummaries) {
    for (const std::string station : {"bench-1", "bench-2"}) {
        RecorderSettings settings =
            velmora::test::Settings(dir / (station + ".sqlite"), messages, station);
        settings.sharedUrl = server.Url();
        Recorder recorder(settings);
        for (int n = 1; n <= 3; ++n)
            recorder.Submit(Row(n, n == 2 && station == "bench-2" ? 6 : 0));
        BoardRecord nextDay = Row(4, 0, "2026-12-16");
        nextDay.comName = "COM4";
        recorder.Submit(nextDay);
        ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());
    }
    PostgresRecordStore line(server.Url());
    std::vector<StoredRow> rows;
    ASSERT_FALSE(line.Select({}, rows));
    ASSERT_EQ(rows.size(), 8u);

    struct Case {
        const char* what;
        RecordFilter filter;
        std::size_t rows;
    };
    RecordFilter day;
    day.until = "2026-12-15";
    RecordFilter failed;
    failed.written = false;
    RecordFilter secondBenchSince;
    secondBenchSince.station = "bench-2";
    secondBenchSince.since = "2026-12-15T08:00:02";
    for (const Case& c : {Case{"a whole day", day, 6}, Case{"the failed board", failed, 1},
                          Case{"one bench since a second", secondBenchSince, 3}}) {
        ASSERT_FALSE(line.Select(c.filter, rows)) << c.what;
        EXPECT_EQ(rows.size(), c.rows) << c.what;
        // The same rows as each bench's own file holds, field for field.
        std::vector<StoredRow> own;
        std::vector<StoredRow> local;
        for (const std::string station : {"bench-1", "bench-2"}) {
            SqliteRecordStore file(dir / (station + ".sqlite"));
            ASSERT_FALSE(file.Select(c.filter, local));
            own.insert(own.end(), local.begin(), local.end());
        }
        std::sort(own.begin(), own.end(),
                  [](const StoredRow& a, const StoredRow& b) { return a.fields < b.fields; });
        std::sort(rows.begin(), rows.end(),
                  [](const StoredRow& a, const StoredRow& b) { return a.fields < b.fields; });
        ASSERT_EQ(own.size(), rows.size()) << c.what;
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(own[i].fields, rows[i].fields) << c.what << ", row " << i;
    }

    std::vector<DaySummary> days;
    ASSERT_FALSE(line.Summarise({}, days, SummaryGroups::ByPort));
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].day, "2026-12-15");
    EXPECT_EQ(days[0].station, "bench-1");
    EXPECT_EQ(days[0].port, "COM3");
    EXPECT_EQ(days[0].written, 3);
    EXPECT_EQ(days[1].station, "bench-2");
    EXPECT_EQ(days[1].written, 2);
    EXPECT_EQ(days[1].failed, 1);
    EXPECT_EQ(days[3].day, "2026-12-16");
    EXPECT_EQ(days[3].port, "COM4");

    // The newest two of the line, in their order.
    RecordFilter newest;
    newest.last = 2;
    ASSERT_FALSE(line.Select(newest, rows));
    ASSERT_EQ(rows.size(), 2u);
    const auto& first = std::get<std::string>(rows[0].fields[1]);
    const auto& second = std::get<std::string>(rows[1].fields[1]);
    EXPECT_TRUE(first < second || (first == second && rows[0].id < rows[1].id)) << "oldest first";

    // A time cut inside a field is refused with the reason; nothing is read.
    RecordFilter cut;
    cut.since = "2026-1";
    const RecordError error = line.Select(cut, rows);
    EXPECT_NE(error.text.find("whole field"), std::string::npos) << error.text;
}

// A summary of whole days reads counts kept per day as rows arrive; a table
// that held rows before the counts existed has them counted once, when a bench
// first connects, and a resend counts nothing. Each answer is the one the rows
// themselves give (a time to the hour makes the summary read the rows).
TEST_F(PostgresRecorder, DaySummariesGiveWhatTheRowsGiveForOldRowsNewRowsAndResends) {
    PostgresRecordStore store(server.Url());
    ASSERT_FALSE(store.Connect());
    server.Query("DROP TRIGGER board_writes_days ON board_writes");
    server.Query("DROP TABLE board_writes_days");
    const auto submit = [&](const std::string& station, int from) {
        RecorderSettings settings =
            velmora::test::Settings(dir / (station + ".sqlite"), messages, station);
        settings.sharedUrl = server.Url();
        Recorder recorder(settings);
        for (int n = from; n < from + 4; ++n) {
            BoardRecord row = Row(n, n % 3 == 0 ? 6 : 0, n % 2 ? "2026-12-15" : "2026-12-16");
            if (n % 4 == 0) {
                row.jobName = "J";
                row.jobSha256 = std::string(64, 'a');
            }
            recorder.Submit(row);
        }
        ASSERT_TRUE(recorder.WaitUntilIdle(20000)) << ::testing::PrintToString(messages.Lines());
    };
    submit("bench-1", 1);  // into the table as an earlier version left it
    PostgresRecordStore later(server.Url());
    ASSERT_FALSE(later.Connect());
    submit("bench-2", 5);  // counted as they arrive
    std::vector<StoredRow> rows;
    ASSERT_FALSE(later.Select({}, rows));
    ASSERT_FALSE(later.Send(rows));  // every row again: nothing new
    EXPECT_EQ(server.Query("SELECT sum(boards) FROM board_writes_days")[0][0], "8");

    struct Case {
        const char* what;
        RecordFilter days;
        RecordFilter hours;  // the same boards, named to the hour
    };
    RecordFilter all;
    RecordFilter allHours;
    allHours.since = "2026-12-01T00";
    RecordFilter secondDay;
    secondDay.since = secondDay.until = "2026-12-16";
    RecordFilter secondDayHours;
    secondDayHours.since = "2026-12-16T00";
    secondDayHours.until = "2026-12-16T23";
    RecordFilter failedOnBench2 = all;
    failedOnBench2.written = false;
    failedOnBench2.station = "bench-2";
    RecordFilter failedOnBench2Hours = failedOnBench2;
    failedOnBench2Hours.since = "2026-12-01T00";
    RecordFilter job;
    job.jobSha256 = std::string(64, 'a');
    job.until = "2026-12";
    RecordFilter jobHours = job;
    jobHours.until = "2026-12-31T23";
    for (const Case& c :
         {Case{"everything", all, allHours}, Case{"one day", secondDay, secondDayHours},
          Case{"failed on a bench", failedOnBench2, failedOnBench2Hours},
          Case{"one job", job, jobHours}}) {
        for (const SummaryGroups groups :
             {SummaryGroups::ByStation, SummaryGroups::ByPort, SummaryGroups::ByJob}) {
            std::vector<DaySummary> fromCounts;
            std::vector<DaySummary> fromRows;
            ASSERT_FALSE(later.Summarise(c.days, fromCounts, groups)) << c.what;
            ASSERT_FALSE(later.Summarise(c.hours, fromRows, groups)) << c.what;
            EXPECT_FALSE(fromRows.empty()) << c.what;
            EXPECT_EQ(SummaryTable(fromCounts, groups), SummaryTable(fromRows, groups)) << c.what;
        }
    }
}
