/*
 * Keeps board records in one SQLite table, lists the ids of unsent rows in a second, and answers
 * filtered reads. RecordColumns() drives the schema, the insert and the row queries alike, so
 * values are bound and read back by their position in that list. Operations open the file on
 * demand: storing and outbox calls may create it, reads may not. Data changes run from BEGIN
 * IMMEDIATE to COMMIT, and an error rolls the whole batch back. A sender calls Outbox, delivers
 * the rows, then calls RemoveFromOutbox; if it stops in between, the rows stay listed and are read
 * again.
 */
#include "records/SqliteRecordStore.h"

#include <sqlite3.h>

#include <set>
#include <utility>

namespace velmora::records {

namespace {

// Holds row ids only; the values stay in the main table and are joined in when the outbox is read.
constexpr const char* kOutboxTable = "board_writes_outbox";

// SQLite has no boolean or time type: booleans are kept as 0 or 1, timestamps as text. Times are
// therefore compared and sorted character by character, which follows time order only while they
// share one format.
const char* SqliteType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Integer:
        case ColumnKind::Boolean:
            return "INTEGER";
        case ColumnKind::Text:
        case ColumnKind::Timestamp:
            break;
    }
    return "TEXT";
}

// Runs on each creating Open, hence IF NOT EXISTS. A table that is already there is not altered by
// this, so columns added to the list later need AddMissingColumns. An INTEGER PRIMARY KEY is
// SQLite's own row id, which lets Store learn it from sqlite3_last_insert_rowid.
std::string SqliteCreateTableSql() {
    std::string sql =
        std::string("CREATE TABLE IF NOT EXISTS ") + kTableName + " (id INTEGER PRIMARY KEY";
    for (const Column& c : RecordColumns()) {
        sql += std::string(", ") + c.name + " " + SqliteType(c.kind);
        if (!c.nullable) sql += " NOT NULL";
        // A uid that is already stored makes the insert fail, and with it the whole batch in
        // Store. The string_view makes this a comparison of text, not of pointers.
        if (std::string_view(c.name) == "uid") sql += " UNIQUE";
    }
    sql += ");";
    // Serves the since limit and the ordering by time; the until term wraps the column in substr
    // and cannot use it.
    sql += std::string("CREATE INDEX IF NOT EXISTS board_writes_written_at ON ") + kTableName +
           " (written_at);";
    sql += std::string("CREATE TABLE IF NOT EXISTS ") + kOutboxTable +
           " (id INTEGER PRIMARY KEY REFERENCES " + kTableName + "(id));";
    return sql;
}

// Placeholders are numbered from 1 as SQLite counts them: three columns give "?1, ?2, ?3". The id
// is left out, so SQLite assigns it.
std::string SqliteInsertSql() {
    std::string values;
    for (std::size_t i = 1; i <= RecordColumns().size(); ++i)
        values += (i == 1 ? "?" : ", ?") + std::to_string(i);
    return std::string("INSERT INTO ") + kTableName + " (" + ColumnNameList() + ") VALUES (" +
           values + ")";
}

// A prepared statement, finalised when it goes.
class Statement {
  public:
    // A failed prepare leaves the statement null; callers test Ready() before binding and take the
    // reason from the connection through Fail.
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ready() const { return stmt_ != nullptr; }

    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the value need not
    // outlive the call. A value that is neither number nor text is bound as NULL.
    bool Bind(int index, const FieldValue& value) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(stmt_, index, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()),
                                   SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt_, index);
        return rc == SQLITE_OK;
    }
    bool BindAll(const std::vector<FieldValue>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!Bind(static_cast<int>(i + 1), values[i])) return false;
        return true;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(stmt_); }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so loops
    // call this before the next row.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    // Columns count from 0 here, unlike the parameters of Bind. The type is that of the stored
    // value, not the declared one; anything but NULL and integers comes back as text.
    FieldValue Value(int column) const {
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_NULL:
                return std::monostate{};
            case SQLITE_INTEGER:
                return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
            default:
                break;
        }
        // The text is fetched before its length: the fetch may convert the value, and the byte
        // count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return std::string(text ? text : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::int64_t Integer(int column) const { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// " WHERE ..." for the filter, and the values it binds in order.
std::string WhereClause(const RecordFilter& filter, std::vector<FieldValue>& binds) {
    // Each term's values are appended in the order of its question marks, so a caller that adds a
    // placeholder after the clause must append its value afterwards. Since and station together
    // give " WHERE written_at >= ? AND station = ?" with two values; an empty filter gives an
    // empty string.
    std::vector<std::string> terms;
    if (filter.since) {
        terms.push_back("written_at >= ?");
        binds.emplace_back(*filter.since);
    }
    if (filter.until) {
        // The stored time is cut to the length of the limit before comparing, so a limit of ten
        // characters, a day, takes in every time on that day. A plain comparison would leave them
        // out, the longer text sorting after its own prefix. The limit appears twice and is bound
        // twice.
        terms.push_back("substr(written_at, 1, length(?)) <= ?");
        binds.emplace_back(*filter.until);
        binds.emplace_back(*filter.until);
    }
    if (filter.station) {
        terms.push_back("station = ?");
        binds.emplace_back(*filter.station);
    }
    if (filter.written) {
        terms.push_back("written = ?");
        binds.emplace_back(std::int64_t{*filter.written ? 1 : 0});
    }
    if (filter.result) {
        terms.push_back("result = ?");
        binds.emplace_back(std::int64_t{*filter.result});
    }
    if (filter.jobSha256) {
        terms.push_back("job_sha256 = ?");
        binds.emplace_back(*filter.jobSha256);
    }
    std::string where;
    for (const std::string& term : terms)
        where += (where.empty() ? " WHERE " : " AND ") + term;
    return where;
}

// Steps a query whose first column is the row id and whose others are the
// record's columns in their order; false when the query stops on an error.
bool ReadStoredRows(Statement& select, std::vector<StoredRow>& rows) {
    // Rows are appended, so callers clear the vector first; after an error it still holds the rows
    // read until then.
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        StoredRow row{select.Integer(0), {}};
        for (std::size_t i = 0; i < RecordColumns().size(); ++i)
            row.fields.push_back(select.Value(static_cast<int>(i + 1)));
        rows.push_back(std::move(row));
    }
    return rc == SQLITE_DONE;
}

}  // namespace

SqliteRecordStore::SqliteRecordStore(std::string path) : path_(std::move(path)) {}

SqliteRecordStore::~SqliteRecordStore() {
    Close();
}

// Closing a null handle does nothing, so this may be called repeatedly. Clearing the pointer is
// what lets the next Open start afresh.
void SqliteRecordStore::Close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// SQLite reports the latest error of the connection, so this must run before any further call on
// it, ROLLBACK included. The handle is null only when SQLite could not allocate one.
RecordError SqliteRecordStore::Fail(const std::string& what) {
    const char* reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return {path_ + ": " + what + ": " + reason};
}

// Runs the statements in order and stops at the first that fails. An empty RecordError means
// success. The message belongs to SQLite: it is copied into the error, then freed.
RecordError SqliteRecordStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    RecordError error{path_ + ": " + (message ? message : sqlite3_errmsg(db_))};
    sqlite3_free(message);
    return error;
}

RecordError SqliteRecordStore::Open(bool create) {
    if (db_) return {};
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // A failed open usually still leaves a handle, which carries the reason and must be closed.
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        RecordError error = Fail("cannot open");
        Close();
        return error;
    }
    // Set before the first statement, since switching the journal mode may already have to wait
    // for another program's lock.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // NORMAL in WAL mode: a committed row survives a crash of the program.
    RecordError error = Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // Tables come before the column check: a new table has every column, so only an older one is
    // then altered.
    if (!error && create) error = Exec(SqliteCreateTableSql().c_str());
    if (!error) error = AddMissingColumns();
    // A half-prepared connection is not kept, so the next call repeats the whole set-up.
    if (error) Close();
    return error;
}

RecordError SqliteRecordStore::MissingColumns(std::vector<Column>& missing) {
    missing.clear();
    Statement info(db_, std::string("PRAGMA table_info(") + kTableName + ")");
    if (!info.Ready()) return Fail("cannot read the table's columns");
    std::set<std::string> present;
    int rc;
    while ((rc = info.Step()) == SQLITE_ROW) {
        const FieldValue name = info.Value(1);
        if (const auto* text = std::get_if<std::string>(&name)) present.insert(*text);
    }
    if (rc != SQLITE_DONE) return Fail("cannot read the table's columns");
    if (present.empty()) return {};
    for (const Column& c : RecordColumns())
        if (!present.count(c.name)) missing.push_back(c);
    return {};
}

// The first look takes no write lock, so the usual open, with nothing missing, does not wait for
// writers.
RecordError SqliteRecordStore::AddMissingColumns() {
    std::vector<Column> missing;
    if (RecordError error = MissingColumns(missing); error || missing.empty()) return error;
    // Looked at again under the write lock: another program may have added
    // them meanwhile.
    if (RecordError error = Exec("BEGIN IMMEDIATE")) return error;
    RecordError error = MissingColumns(missing);
    for (const Column& c : missing) {
        if (error) break;
        // SQLite cannot add a NOT NULL column without a default value, so this ends the upgrade;
        // columns added earlier in the loop are rolled back.
        if (!c.nullable) {
            error = {path_ + ": column " + c.name + " is missing and cannot be added"};
            break;
        }
        error = Exec((std::string("ALTER TABLE ") + kTableName + " ADD COLUMN " + c.name + " " +
                      SqliteType(c.kind))
                         .c_str());
    }
    if (!error) error = Exec("COMMIT");
    // Also covers a COMMIT that failed. The result of ROLLBACK is ignored so that the first error
    // is the one returned.
    if (error) Exec("ROLLBACK");
    return error;
}

RecordError SqliteRecordStore::Store(const std::vector<BoardRecord>& rows, bool toOutbox) {
    if (RecordError error = Open()) return error;
    // Takes the write lock at once, so any wait for another writer happens here and not halfway
    // through the batch.
    if (RecordError error = Exec("BEGIN IMMEDIATE")) return error;
    Statement insert(db_, SqliteInsertSql());
    Statement outbox(db_, std::string("INSERT INTO ") + kOutboxTable + " (id) VALUES (?)");
    RecordError error;
    if (!insert.Ready() || !outbox.Ready()) error = Fail("cannot prepare");
    for (std::size_t i = 0; !error && i < rows.size(); ++i) {
        if (!insert.BindAll(RecordFields(rows[i])) || insert.Step() != SQLITE_DONE) {
            error = Fail("cannot insert");
            break;
        }
        insert.Reset();
        if (!toOutbox) continue;
        // The outbox entry takes the id of the row just inserted, which is what Outbox joins on.
        // Both inserts share the transaction, so a row is never stored without its entry when one
        // was asked for.
        if (!outbox.Bind(1, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_))) ||
            outbox.Step() != SQLITE_DONE)
            error = Fail("cannot queue for the shared database");
        outbox.Reset();
    }
    if (!error) error = Exec("COMMIT");
    if (error) Exec("ROLLBACK");
    return error;
}

// Ids grow as rows are inserted, so ordering by id sends them in the order they were stored.
RecordError SqliteRecordStore::Outbox(int limit, std::vector<StoredRow>& rows) {
    rows.clear();
    if (RecordError error = Open()) return error;
    std::string columns;
    for (const Column& c : RecordColumns())
        columns += std::string(", b.") + c.name;
    Statement select(db_, "SELECT o.id" + columns + " FROM " + kOutboxTable + " o JOIN " +
                              kTableName + " b ON b.id = o.id ORDER BY o.id LIMIT ?");
    if (!select.Ready() || !select.Bind(1, std::int64_t{limit})) return Fail("cannot read outbox");
    return ReadStoredRows(select, rows) ? RecordError{} : Fail("cannot read outbox");
}

// Only the outbox entries go; the records stay. An id that is no longer listed deletes nothing and
// is no error.
RecordError SqliteRecordStore::RemoveFromOutbox(const std::vector<std::int64_t>& ids) {
    if (RecordError error = Open()) return error;
    if (RecordError error = Exec("BEGIN IMMEDIATE")) return error;
    Statement remove(db_, std::string("DELETE FROM ") + kOutboxTable + " WHERE id = ?");
    RecordError error;
    for (std::int64_t id : ids) {
        if (!remove.Ready() || !remove.Bind(1, id) || remove.Step() != SQLITE_DONE) {
            error = Fail("cannot clear outbox");
            break;
        }
        remove.Reset();
    }
    if (!error) error = Exec("COMMIT");
    if (error) Exec("ROLLBACK");
    return error;
}

RecordError SqliteRecordStore::Select(const RecordFilter& filter, std::vector<StoredRow>& rows) {
    rows.clear();
    // A read does not create the file: a missing one is reported as an error, not as an empty
    // record.
    if (RecordError error = Open(false)) return error;
    std::vector<FieldValue> binds;
    const std::string where = WhereClause(filter, binds);
    // The newest rows, taken from the end of the time index, in their order.
    std::string sql = "SELECT id, " + ColumnNameList() + " FROM " + kTableName + where;
    // The inner query takes the newest rows in descending order and the outer one turns them
    // round: of rows 1 to 5 in time order, a last of 2 picks 5 and 4 and returns 4, 5. Its value
    // is appended last because its placeholder follows the filter's.
    if (filter.last) {
        sql = "SELECT * FROM (" + sql + " ORDER BY written_at DESC, id DESC LIMIT ?)";
        binds.emplace_back(std::int64_t{*filter.last});
    }
    Statement select(db_, sql + " ORDER BY written_at, id");
    if (!select.Ready() || !select.BindAll(binds)) return Fail("cannot read");
    return ReadStoredRows(select, rows) ? RecordError{} : Fail("cannot read");
}

RecordError SqliteRecordStore::Count(const RecordFilter& filter, long long& count) {
    count = 0;
    if (RecordError error = Open(false)) return error;
    std::vector<FieldValue> binds;
    Statement select(
        db_, std::string("SELECT count(*) FROM ") + kTableName + WhereClause(filter, binds));
    // count(*) gives one row even when nothing matches, so any other result is a failure.
    if (!select.Ready() || !select.BindAll(binds) || select.Step() != SQLITE_ROW)
        return Fail("cannot read");
    count = select.Integer(0);
    return {};
}

RecordError SqliteRecordStore::Summarise(const RecordFilter& filter, std::vector<DaySummary>& days,
                                         SummaryGroups groups) {
    days.clear();
    if (RecordError error = Open(false)) return error;
    std::vector<FieldValue> binds;
    const std::string where = WhereClause(filter, binds);
    // The columns grouped by beside the day and station.
    const char* more = "";
    if (groups == SummaryGroups::ByPort) more = ", com_name";
    // A row without a job gives empty text instead of NULL; std::get<std::string> below would
    // throw on NULL.
    if (groups == SummaryGroups::ByJob)
        more = ", coalesce(job_name, '') AS job, coalesce(job_sha256, '') AS job_sha256";
    const std::string keys =
        std::string("day, station") + (groups == SummaryGroups::ByPort  ? ", com_name"
                                       : groups == SummaryGroups::ByJob ? ", job, job_sha256"
                                                                        : "");
    // Since written is 0 or 1, the sums count boards: values 1, 1, 0 give 2 written and 1 failed.
    // The extra columns follow these four, so they are read from index 4.
    Statement select(db_, std::string("SELECT substr(written_at, 1, 10) AS day, station, "
                                      "sum(written), sum(1 - written)") +
                              more + " FROM " + kTableName + where + " GROUP BY " + keys +
                              " ORDER BY " + keys);
    if (!select.Ready() || !select.BindAll(binds)) return Fail("cannot read");
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        DaySummary day;
        day.day = std::get<std::string>(select.Value(0));
        day.station = std::get<std::string>(select.Value(1));
        day.written = select.Integer(2);
        day.failed = select.Integer(3);
        if (groups == SummaryGroups::ByPort) day.port = std::get<std::string>(select.Value(4));
        if (groups == SummaryGroups::ByJob) {
            day.jobName = std::get<std::string>(select.Value(4));
            day.jobSha256 = std::get<std::string>(select.Value(5));
        }
        days.push_back(std::move(day));
    }
    return rc == SQLITE_DONE ? RecordError{} : Fail("cannot read");
}

}  // namespace velmora::records
