#include "records/PostgresRecordStore.h"

#include <libpq-fe.h>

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
    // Two benches may create the table at the same moment; the loser's
    // statement fails once and finds the table on its second try.
    RecordError error = Exec(PostgresCreateTableSql());
    if (error && conn_) error = Exec(PostgresCreateTableSql());
    if (!error) error = AddMissingColumns();
    if (error) Disconnect();
    return error;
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

// This build has libpq (NoPostgresRecordStore.cpp is the other answer).
std::string PostgresMissingCause() {
    return {};
}

}  // namespace velmora::records
