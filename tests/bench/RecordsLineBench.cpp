// The record at the scale of a whole line: a PostgreSQL server of its own
// filled with a year of a 16-station line (4 benches, 16 ports each, 2 % of
// boards failed), 10 million rows unless told, and a bench's SQLite file with
// 1 million. Times what velmora-cli records does with them (the median of a
// few runs, wall time on this machine) against the goals, and prints the
// PostgreSQL query plans (summaries of whole days read the day counts the
// trigger keeps; how long making them for a full table takes is printed too):
//   PostgreSQL: one day's summary of the line <= 200 ms, the last 100 boards
//   <= 50 ms, a whole year's summary <= 2 s;
//   SQLite: one day's summary <= 0.14 s, a whole year's <= 1.47 s.
//
// usage: records_line_bench [POSTGRES_ROWS] [SQLITE_ROWS]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PostgresServer.h"
#include "ScopedEnv.h"
#include "records/PostgresRecordStore.h"
#include "records/SqliteRecordStore.h"

using namespace velmora;
using namespace velmora::records;

namespace {

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median of runs, after one run that is not counted (a cold cache).
double MedianMs(int runs, const std::function<void()>& run) {
    run();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Report(const char* what, double ms, double goalMs) {
    std::printf("  %-34s %9.1f ms  goal %6.0f ms: %s\n", what, ms, goalMs,
                ms <= goalMs ? "met" : "MISSED");
}

// The columns a generated row fills; the others stay empty.
constexpr const char* kFilled =
    "uid, written_at, station, program, version, protocol, com_name, device_path, baud, "
    "address, display_switch, result, banner, written, counted, duration_ms";

RecordFilter Day(const char* day) {
    RecordFilter filter;
    filter.since = day;
    filter.until = day;
    return filter;
}

}  // namespace

int main(int argc, char** argv) {
    const long long pgRows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const long long sqliteRows = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
    constexpr int kRuns = 5;

    // PostgreSQL.
    if (test::PostgresServer::BinDir().empty()) {
        std::printf("PostgreSQL: no server installed, skipped\n");
    } else {
        test::PostgresServer server;
        if (!server.Create()) {
            std::fprintf(stderr, "PostgreSQL: the server did not start\n");
            return 1;
        }
        PostgresRecordStore line(server.Url());
        if (const RecordError error = line.Connect()) {
            std::fprintf(stderr, "%s\n", error.text.c_str());
            return 1;
        }
        const auto fillStart = std::chrono::steady_clock::now();
        const std::string year = std::to_string(31'536'000'000.0 / pgRows);
        server.Query(
            std::string("INSERT INTO board_writes (") + kFilled +
            ") SELECT md5(i::text), timestamptz '2026-01-01 00:00:00+00' + i * interval '" + year +
            " milliseconds', 'bench-' || (i % 4 + 1), 'velmora-cli', '2.0', 'MODBUS', "
            "'COM' || (i / 4 % 16 + 1), '/dev/ttyUSB' || (i / 4 % 16), 9600, 1, 1, "
            "CASE WHEN i % 50 = 0 THEN 6 ELSE 0 END, 'x', i % 50 <> 0, i % 50 <> 0, "
            "1200 + i % 300 FROM generate_series(1, " +
            std::to_string(pgRows) + ") i");
        server.Query("VACUUM ANALYZE board_writes");
        const auto count = server.Query("SELECT count(*) FROM board_writes");
        std::printf("PostgreSQL: %s rows made in %.0f s\n",
                    count.empty() ? "?" : count[0][0].c_str(),
                    Ms(std::chrono::steady_clock::now() - fillStart) / 1000);

        // The day counts made afresh for a table that already holds every
        // row, as a bench of this version first meets a table of an earlier
        // one.
        server.Query("DROP TRIGGER board_writes_days ON board_writes");
        server.Query("DROP TABLE board_writes_days");
        const auto countStart = std::chrono::steady_clock::now();
        PostgresRecordStore upgraded(server.Url());
        if (const RecordError error = upgraded.Connect()) {
            std::fprintf(stderr, "%s\n", error.text.c_str());
            return 1;
        }
        server.Query("ANALYZE board_writes_days");
        std::printf("PostgreSQL: day counts made for the rows in %.1f s (once, on first connect)\n",
                    Ms(std::chrono::steady_clock::now() - countStart) / 1000);

        std::vector<DaySummary> days;
        std::vector<StoredRow> rows;
        Report("one day's summary of the line",
               MedianMs(kRuns, [&] { line.Summarise(Day("2026-06-15"), days); }), 200);
        RecordFilter newest;
        newest.last = 100;
        Report("the last 100 boards", MedianMs(kRuns, [&] { line.Select(newest, rows); }), 50);
        Report("a whole year's summary", MedianMs(3, [&] { line.Summarise({}, days); }), 2000);
        std::printf("  (a year's summary: %zu rows of day and bench)\n", days.size());
        Report("a whole year's summary by port",
               MedianMs(3, [&] { line.Summarise({}, days, SummaryGroups::ByPort); }), 2000);
        // Hours read the rows themselves, as every summary did before the day
        // counts.
        RecordFilter yearHours;
        yearHours.since = "2026-01-01T00";
        std::printf("  %-34s %9.1f ms  (no goal)\n", "a year's summary named to the hour",
                    MedianMs(3, [&] { line.Summarise(yearHours, days); }));
        // What a board's record costs the bench's write thread: one row sent
        // in its own transaction, as the recorder sends it.
        line.Select(newest, rows);
        std::vector<StoredRow> one(rows.begin(), rows.begin() + 1);
        int sent = 0;
        const double sendMs = MedianMs(kRuns, [&] {
            one[0].fields[0] = "bench-send-" + std::to_string(++sent);  // a new board each time
            line.Send(one);
        });
        std::printf("  %-34s %9.2f ms\n", "one board's row sent", sendMs);

        const char* plans[][2] = {
            {"one day's summary",
             "SELECT to_char(day, 'YYYY-MM-DD'), station, written, failed FROM (SELECT day, "
             "station, coalesce(sum(boards) FILTER (WHERE written), 0)::bigint AS written, "
             "coalesce(sum(boards) FILTER (WHERE NOT written), 0)::bigint AS failed FROM "
             "board_writes_days WHERE day >= ('2026-06-15T00:00:00.000Z'::timestamptz AT TIME "
             "ZONE 'UTC')::date AND day < (('2026-06-15T00:00:00.000Z'::timestamptz + '1 "
             "day'::interval) AT TIME ZONE 'UTC')::date GROUP BY 1, 2) AS per_day ORDER BY day, "
             "station"},
            {"a whole year's summary",
             "SELECT to_char(day, 'YYYY-MM-DD'), station, written, failed FROM (SELECT day, "
             "station, coalesce(sum(boards) FILTER (WHERE written), 0)::bigint AS written, "
             "coalesce(sum(boards) FILTER (WHERE NOT written), 0)::bigint AS failed FROM "
             "board_writes_days GROUP BY 1, 2) AS per_day ORDER BY day, station"},
            {"the last 100 boards",
             "SELECT id, written_at FROM board_writes ORDER BY written_at DESC, id DESC LIMIT 100"},
        };
        for (const auto& [name, sql] : plans) {
            std::printf("plan of %s:\n", name);
            for (const auto& row : server.Query(std::string("EXPLAIN ANALYZE ") + sql))
                std::printf("    %s\n", row[0].c_str());
        }
    }

    // SQLite: a bench's own file.
    test::TempDir dir;
    const std::string file = dir / "records.sqlite";
    {
        SqliteRecordStore store(file);
        if (const RecordError error = store.Open(true)) {
            std::fprintf(stderr, "%s\n", error.text.c_str());
            return 1;
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const auto fillStart = std::chrono::steady_clock::now();
    const std::string step = std::to_string(31'536.0 / (sqliteRows / 1000.0));
    const std::string fill =
        std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
        std::to_string(sqliteRows) + ") INSERT INTO board_writes (" + kFilled +
        ") SELECT printf('%032x', i), strftime('%Y-%m-%dT%H:%M:%f', '2026-01-01', '+' || "
        "(i * " +
        step +
        ") || ' seconds') || 'Z', 'bench-1', 'velmora-cli', '2.0', 'MODBUS', "
        "'COM' || (i % 16 + 1), '/dev/ttyUSB' || (i % 16), 9600, 1, 1, "
        "CASE WHEN i % 50 = 0 THEN 6 ELSE 0 END, 'x', i % 50 <> 0, i % 50 <> 0, 1200 + i % 300 "
        "FROM n";
    char* message = nullptr;
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "SQLite: %s\n", message);
        return 1;
    }
    sqlite3_close(db);
    std::printf("SQLite: %lld rows made in %.0f s\n", sqliteRows,
                Ms(std::chrono::steady_clock::now() - fillStart) / 1000);
    SqliteRecordStore store(file);
    std::vector<DaySummary> days;
    Report("one day's summary of the bench",
           MedianMs(kRuns, [&] { store.Summarise(Day("2026-06-15"), days); }), 140);
    Report("a whole year's summary", MedianMs(3, [&] { store.Summarise({}, days); }), 1470);
    // What the recording thread does for each board: its row stored in the
    // file, and in the outbox for the line's server.
    BoardRecord board;
    board.writtenAt = "2026-12-31T23:59:59.000Z";
    board.origin = {"bench-1", "velmora-cli", "2.0"};
    board.protocol = "MODBUS";
    board.comName = "COM1";
    board.devicePath = "/dev/ttyUSB0";
    board.baud = 9600;
    board.address = 1;
    board.written = board.counted = true;
    int stored = 0;
    std::printf("  %-34s %9.2f ms\n", "one board's row stored", MedianMs(kRuns, [&] {
                    board.uid = "bench-store-" + std::to_string(++stored);
                    store.Store({board}, true);
                }));
    return 0;
}
