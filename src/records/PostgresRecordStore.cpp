#include "records/PostgresRecordStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <set>
#include <utility>

#include "records/RecordTarget.h"

namespace velmora::records {

namespace {

const char* PostgresType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Integer:
            return "BIGINT";
        case ColumnKind::Boolean:
            return "BOOLEAN";
        case ColumnKind::Timestamp:
            return "TIMESTAMPTZ";
        case ColumnKind::Text:
            break;
    }
    return "TEXT";
}

std::string PostgresCreateTableSql() {
    std::string sql =
        std::string("CREATE TABLE IF NOT EXISTS ") + kTableName + " (id BIGSERIAL PRIMARY KEY";
    for (const Column& c : RecordColumns()) {
        sql += std::string(", ") + c.name + " " + PostgresType(c.kind);
        if (!c.nullable) sql += " NOT NULL";
        if (std::string_view(c.name) == "uid") sql += " UNIQUE";
    }
    return sql + ")";
}

// The indexes the line's listings and summaries take: by time, and by bench
// and time.
constexpr const char* kCreateIndexesSql =
    "CREATE INDEX IF NOT EXISTS board_writes_written_at ON board_writes (written_at);"
    "CREATE INDEX IF NOT EXISTS board_writes_station_written_at ON board_writes "
    "(station, written_at);"
    // How many days and benches there are, so that a summary groups them in a
    // hash table rather than sorting every row.
    "CREATE STATISTICS IF NOT EXISTS board_writes_day_station (ndistinct) ON "
    "((written_at AT TIME ZONE 'UTC')::date), station FROM board_writes";

// Boards per UTC day and every column a summary groups or filters by, kept
// by a trigger as rows arrive, so that a summary of whole days reads a few
// rows a day rather than every board. The statement's new rows are counted
// together, so a resend of many rows costs one update a group. Made once, for
// a table that may already hold a year of rows: under a lock that holds
// inserts back, the table is filled from the rows and the trigger set, so
// that no row is counted twice or missed. Two benches starting at once take
// turns; the second finds it done.
constexpr const char* kDayCountsSql = R"sql(DO $make$ BEGIN
LOCK TABLE board_writes IN SHARE ROW EXCLUSIVE MODE;
IF to_regclass('board_writes_days') IS NULL THEN
  CREATE TABLE board_writes_days (day DATE NOT NULL, station TEXT NOT NULL,
    com_name TEXT NOT NULL, job_name TEXT NOT NULL, job_sha256 TEXT NOT NULL,
    result BIGINT NOT NULL, written BOOLEAN NOT NULL, boards BIGINT NOT NULL,
    PRIMARY KEY (day, station, com_name, job_name, job_sha256, result, written));
  INSERT INTO board_writes_days SELECT (written_at AT TIME ZONE 'UTC')::date, station,
    com_name, coalesce(job_name, ''), coalesce(job_sha256, ''), result, written, count(*)
    FROM board_writes GROUP BY 1, 2, 3, 4, 5, 6, 7;
END IF;
CREATE OR REPLACE FUNCTION board_writes_count_days() RETURNS trigger LANGUAGE plpgsql AS $count$
BEGIN
  INSERT INTO board_writes_days AS d SELECT (written_at AT TIME ZONE 'UTC')::date, station,
    com_name, coalesce(job_name, ''), coalesce(job_sha256, ''), result, written, count(*)
    FROM arrived GROUP BY 1, 2, 3, 4, 5, 6, 7
    ON CONFLICT (day, station, com_name, job_name, job_sha256, result, written)
    DO UPDATE SET boards = d.boards + EXCLUDED.boards;
  RETURN NULL;
END $count$;
IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'board_writes_days'
               AND tgrelid = 'board_writes'::regclass) THEN
  CREATE TRIGGER board_writes_days AFTER INSERT ON board_writes
    REFERENCING NEW TABLE AS arrived FOR EACH STATEMENT
    EXECUTE FUNCTION board_writes_count_days();
END IF;
END $make$)sql";

// Whether the day counts are there; asked before anything is locked.
constexpr const char* kDayCountsReadySql =
    "SELECT to_regclass('board_writes_days') IS NOT NULL AND EXISTS (SELECT 1 FROM pg_trigger "
    "WHERE tgname = 'board_writes_days' AND tgrelid = 'board_writes'::regclass)";

// A column as the record's own file holds it: a time in its text form (UTC,
// to the millisecond), a truth as 0 or 1.
std::string SelectedColumn(const Column& c) {
    switch (c.kind) {
        case ColumnKind::Timestamp:
            return std::string("to_char(") + c.name +
                   " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
        case ColumnKind::Boolean:
            return std::string(c.name) + "::int";
        default:
            return c.name;
    }
}

// Whether the day counts answer a summary with this filter: its times name
// whole days (or months, or years), and every other term is a column the
// counts keep.
bool DayCountsAnswer(const RecordFilter& filter) {
    for (const auto& time : {filter.since, filter.until}) {
        if (!time) continue;
        const std::optional<RecordSpan> span = SpanOfRecordTime(*time);
        if (!span ||
            (span->length != "1 day" && span->length != "1 month" && span->length != "1 year"))
            return false;
    }
    return !filter.last;
}

// What the filter's times are compared with: each board's time, or the UTC
// day of the day counts.
enum class TimeColumn { kBoard, kDay };

// " WHERE ..." for the filter, with its values as parameters $1, $2, ...;
// false (and why, in error) for a time cut inside a field.
bool PostgresWhere(const RecordFilter& filter, TimeColumn column, std::vector<std::string>& params,
                   std::string& where, std::string& error) {
    std::vector<std::string> terms;
    const auto param = [&params](std::string value) {
        params.push_back(std::move(value));
        return "$" + std::to_string(params.size());
    };
    for (const auto& [time, since] : {std::pair{filter.since, true}, {filter.until, false}}) {
        if (!time) continue;
        const std::optional<RecordSpan> span = SpanOfRecordTime(*time);
        if (!span) {
            error =
                "the whole line's record takes a time that ends with a whole field "
                "(2026-12, 2026-12-15, 2026-12-15T08), not " +
                *time;
            return false;
        }
        // Up to and including every moment the until time names.
        std::string bound = param(span->first) + "::timestamptz";
        if (!since) bound += " + " + param(span->length) + "::interval";
        if (column == TimeColumn::kDay) bound = "((" + bound + ") AT TIME ZONE 'UTC')::date";
        terms.push_back((column == TimeColumn::kDay ? "day" : "written_at") +
                        std::string(since ? " >= " : " < ") + bound);
    }
    if (filter.station) terms.push_back("station = " + param(*filter.station));
    if (filter.written)
        terms.push_back("written = " + param(*filter.written ? "true" : "false") + "::boolean");
    if (filter.result)
        terms.push_back("result = " + param(std::to_string(*filter.result)) + "::bigint");
    if (filter.jobSha256) terms.push_back("job_sha256 = " + param(*filter.jobSha256));
    where.clear();
    for (const std::string& term : terms)
        where += (where.empty() ? " WHERE " : " AND ") + term;
    return true;
}

std::string PostgresInsertSql() {
    std::string values;
    for (std::size_t i = 1; i <= RecordColumns().size(); ++i)
        values += (i == 1 ? "$" : ", $") + std::to_string(i);
    return std::string("INSERT INTO ") + kTableName + " (" + ColumnNameList() + ") VALUES (" +
           values + ") ON CONFLICT (uid) DO NOTHING";
}

// A value as PostgreSQL's text input takes it; nothing for NULL.
std::optional<std::string> TextOf(const FieldValue& value, ColumnKind kind) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (kind == ColumnKind::Boolean) return *number != 0 ? "true" : "false";
        return std::to_string(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// A result that is cleared when it goes.
struct Result {
    explicit Result(PGresult* r) : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        const ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    PGresult* result;
};

}  // namespace

PostgresRecordStore::PostgresRecordStore(std::string url) : url_(std::move(url)) {}

PostgresRecordStore::~PostgresRecordStore() {
    Disconnect();
}

bool PostgresRecordStore::IsConnected() const {
    return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

void PostgresRecordStore::Disconnect() {
    PQfinish(conn_);
    conn_ = nullptr;
}

RecordError PostgresRecordStore::Fail(const std::string& what) {
    std::string reason = conn_ ? PQerrorMessage(conn_) : "out of memory";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    // A lost connection is made afresh on the next attempt.
    if (conn_ && PQstatus(conn_) != CONNECTION_OK) Disconnect();
    return {MaskedTarget(url_) + ": " + what + ": " + reason};
}

RecordError PostgresRecordStore::Exec(const std::string& sql) {
    const Result result(PQexec(conn_, sql.c_str()));
    return result.Ok() ? RecordError{} : Fail(sql.substr(0, sql.find(' ')));
}

RecordError PostgresRecordStore::Connect() {
    if (IsConnected()) return {};
    Disconnect();
    // The URL comes last so that what it names wins over these defaults.
    const char* keywords[] = {"connect_timeout",  "tcp_user_timeout", "client_encoding",
                              "application_name", "dbname",           nullptr};
    const char* values[] = {
        kConnectTimeoutSeconds, kTcpUserTimeoutMs, "UTF8", "velmora", url_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!IsConnected()) return Fail("cannot connect");
    // The server's notices ("already exists, skipping") are not the
    // operator's business; its errors come back as results.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // Two benches may create the table at the same moment; the loser's
    // statement fails once and finds the table on its second try.
    RecordError error = Exec(PostgresCreateTableSql());
    if (error && conn_) error = Exec(PostgresCreateTableSql());
    if (!error) error = AddMissingColumns();
    if (!error) error = Exec(kCreateIndexesSql);
    if (error && conn_) error = Exec(kCreateIndexesSql);
    if (!error) dayCounts_ = MakeDayCounts();
    if (error) Disconnect();
    return error;
}

bool PostgresRecordStore::MakeDayCounts() {
    const Result ready(PQexec(conn_, kDayCountsReadySql));
    if (ready.Ok() && PQntuples(ready.result) == 1 && PQgetvalue(ready.result, 0, 0)[0] == 't')
        return true;
    // A role that may write rows but not make tables or triggers still
    // records; its summaries count the rows themselves.
    return !Exec(kDayCountsSql);
}

RecordError PostgresRecordStore::AddMissingColumns() {
    const char* table[] = {kTableName};
    const Result result(PQexecParams(conn_,
                                     "SELECT column_name FROM information_schema.columns "
                                     "WHERE table_schema = current_schema() AND table_name = $1",
                                     1, nullptr, table, nullptr, nullptr, 0));
    if (!result.Ok()) return Fail("cannot read the table's columns");
    std::set<std::string> present;
    for (int i = 0; i < PQntuples(result.result); ++i)
        present.insert(PQgetvalue(result.result, i, 0));
    for (const Column& c : RecordColumns()) {
        if (present.count(c.name)) continue;
        if (!c.nullable)
            return {MaskedTarget(url_) + ": column " + c.name + " is missing and cannot be added"};
        // Another bench may add it at the same moment.
        if (RecordError error =
                Exec(std::string("ALTER TABLE ") + kTableName + " ADD COLUMN IF NOT EXISTS " +
                     c.name + " " + PostgresType(c.kind)))
            return error;
    }
    return {};
}

RecordError PostgresRecordStore::Send(const std::vector<StoredRow>& rows) {
    if (RecordError error = Connect()) return error;
    if (RecordError error = Exec("BEGIN")) return error;
    const std::string insert = PostgresInsertSql();
    const auto columns = RecordColumns();
    for (const StoredRow& row : rows) {
        std::vector<std::optional<std::string>> texts;
        std::vector<const char*> params;
        texts.reserve(row.fields.size());
        for (std::size_t i = 0; i < row.fields.size(); ++i)
            texts.push_back(TextOf(row.fields[i], columns[i].kind));
        for (const auto& text : texts)
            params.push_back(text ? text->c_str() : nullptr);
        const Result result(PQexecParams(conn_, insert.c_str(), static_cast<int>(params.size()),
                                         nullptr, params.data(), nullptr, nullptr, 0));
        if (!result.Ok()) {
            RecordError error = Fail("cannot insert");
            if (conn_) Exec("ROLLBACK");
            return error;
        }
    }
    return Exec("COMMIT");
}

RecordError PostgresRecordStore::Query(const std::string& sql,
                                       const std::vector<std::string>& params, pg_result*& out) {
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    out = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                       nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(out);
    if (status == PGRES_TUPLES_OK) return {};
    PQclear(out);
    out = nullptr;
    return Fail("cannot read");
}

RecordError PostgresRecordStore::Select(const RecordFilter& filter, std::vector<StoredRow>& rows) {
    rows.clear();
    std::vector<std::string> params;
    std::string where;
    std::string why;
    if (!PostgresWhere(filter, TimeColumn::kBoard, params, where, why)) return {why};
    if (RecordError error = Connect()) return error;
    std::string columns;
    for (const Column& c : RecordColumns())
        columns += ", " + SelectedColumn(c);
    pg_result* raw = nullptr;
    // The newest rows are taken from the end of the time index, then put in
    // their order.
    std::string order = " ORDER BY written_at, id";
    if (filter.last) {
        params.push_back(std::to_string(*filter.last));
        order = " ORDER BY written_at DESC, id DESC LIMIT $" + std::to_string(params.size()) +
                "::bigint";
    }
    if (RecordError error =
            Query("SELECT id" + columns + " FROM " + kTableName + where + order, params, raw))
        return error;
    const Result result(raw);
    const auto kinds = RecordColumns();
    for (int r = 0; r < PQntuples(raw); ++r) {
        StoredRow row;
        row.id = std::stoll(PQgetvalue(raw, r, 0));
        for (std::size_t c = 0; c < kinds.size(); ++c) {
            const int field = static_cast<int>(c) + 1;
            if (PQgetisnull(raw, r, field)) {
                row.fields.emplace_back(std::monostate{});
            } else if (kinds[c].kind == ColumnKind::Integer ||
                       kinds[c].kind == ColumnKind::Boolean) {
                row.fields.emplace_back(std::int64_t{std::stoll(PQgetvalue(raw, r, field))});
            } else {
                row.fields.emplace_back(std::string(PQgetvalue(raw, r, field)));
            }
        }
        rows.push_back(std::move(row));
    }
    if (filter.last) std::reverse(rows.begin(), rows.end());
    return {};
}

RecordError PostgresRecordStore::Summarise(const RecordFilter& filter,
                                           std::vector<DaySummary>& days, SummaryGroups groups) {
    days.clear();
    std::vector<std::string> params;
    std::string where;
    std::string why;
    TimeColumn column = DayCountsAnswer(filter) ? TimeColumn::kDay : TimeColumn::kBoard;
    if (!PostgresWhere(filter, column, params, where, why)) return {why};
    if (RecordError error = Connect()) return error;
    if (column == TimeColumn::kDay && !dayCounts_) {
        column = TimeColumn::kBoard;
        params.clear();
        PostgresWhere(filter, column, params, where, why);
    }
    // The day in UTC, as the record's times are written, then the groups: a
    // date per row, its text only per group.
    const bool byDay = column == TimeColumn::kDay;
    std::string more;
    std::string keys = "1, 2";
    if (groups == SummaryGroups::ByPort) {
        more = ", com_name";
        keys += ", 3";
    } else if (groups == SummaryGroups::ByJob) {
        more =
            byDay ? ", job_name, job_sha256" : ", coalesce(job_name, ''), coalesce(job_sha256, '')";
        keys += ", 3, 4";
    }
    const std::string counts =
        byDay ? "day, station" + more +
                    ", coalesce(sum(boards) FILTER (WHERE written), 0)::bigint AS written, "
                    "coalesce(sum(boards) FILTER (WHERE NOT written), 0)::bigint AS failed FROM "
                    "board_writes_days"
              : "(written_at AT TIME ZONE 'UTC')::date AS day, station" + more +
                    ", count(*) FILTER (WHERE written) AS written, count(*) FILTER (WHERE NOT "
                    "written) AS failed FROM " +
                    kTableName;
    const std::string extras = groups == SummaryGroups::ByPort  ? ", g3"
                               : groups == SummaryGroups::ByJob ? ", g3, g4"
                                                                : "";
    const std::string names = groups == SummaryGroups::ByPort  ? ", g3"
                              : groups == SummaryGroups::ByJob ? ", g3, g4"
                                                               : "";
    pg_result* raw = nullptr;
    if (RecordError error = Query("SELECT to_char(day, 'YYYY-MM-DD'), station, written, failed" +
                                      extras + " FROM (SELECT " + counts + where + " GROUP BY " +
                                      keys + ") AS per_day (day, station" + names +
                                      ", written, failed) ORDER BY day, station" + extras,
                                  params, raw))
        return error;
    const Result result(raw);
    for (int r = 0; r < PQntuples(raw); ++r) {
        DaySummary day;
        day.day = PQgetvalue(raw, r, 0);
        day.station = PQgetvalue(raw, r, 1);
        day.written = std::stoll(PQgetvalue(raw, r, 2));
        day.failed = std::stoll(PQgetvalue(raw, r, 3));
        if (groups == SummaryGroups::ByPort) day.port = PQgetvalue(raw, r, 4);
        if (groups == SummaryGroups::ByJob) {
            day.jobName = PQgetvalue(raw, r, 4);
            day.jobSha256 = PQgetvalue(raw, r, 5);
        }
        days.push_back(std::move(day));
    }
    return {};
}

// This build has libpq (NoPostgresRecordStore.cpp is the other answer).
std::string PostgresMissingCause() {
    return {};
}

}  // namespace velmora::records
