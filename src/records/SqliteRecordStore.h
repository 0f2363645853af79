// The record in a SQLite file: table board_writes, written in WAL mode, and
// beside it the outbox, the rows not yet sent to a shared database.
//
// One object is used by one thread at a time. Every value reaches SQL as a
// bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/BoardRecord.h"
#include "records/RecordColumns.h"
#include "records/RecordError.h"
#include "records/RecordFilter.h"

struct sqlite3;

namespace velmora::records {

// A row as stored: the local row number and the values in column order.
struct StoredRow {
    std::int64_t id = 0;
    std::vector<FieldValue> fields;
};

class SqliteRecordStore {
  public:
    // How long a statement waits for another writer before it gives up.
    static constexpr int kBusyTimeoutMs = 1000;

    explicit SqliteRecordStore(std::string path);
    ~SqliteRecordStore();
    SqliteRecordStore(const SqliteRecordStore&) = delete;
    SqliteRecordStore& operator=(const SqliteRecordStore&) = delete;

    const std::string& Path() const { return path_; }

    // Opens the file, creating it and the tables when create is set; a
    // store that is open stays open.
    RecordError Open(bool create = true);
    bool IsOpen() const { return db_ != nullptr; }
    void Close();

    // Stores the rows in one transaction: all or none. With toOutbox, each
    // row also waits in the outbox for the shared database.
    RecordError Store(const std::vector<BoardRecord>& rows, bool toOutbox);

    // Up to limit rows of the outbox, oldest first.
    RecordError Outbox(int limit, std::vector<StoredRow>& rows);
    // Takes rows out of the outbox once the shared database has them.
    RecordError RemoveFromOutbox(const std::vector<std::int64_t>& ids);

    // The rows that pass the filter, oldest first.
    RecordError Select(const RecordFilter& filter, std::vector<StoredRow>& rows);
    // How many rows pass the filter.
    RecordError Count(const RecordFilter& filter, long long& count);
    // Boards written and failed per day and station, by day then station.
    RecordError Summarise(const RecordFilter& filter, std::vector<DaySummary>& days,
                          SummaryGroups groups = SummaryGroups::ByStation);

  private:
    RecordError Fail(const std::string& what);
    RecordError Exec(const char* sql);
    // The columns of RecordColumns() that table board_writes lacks (none when
    // there is no such table yet).
    RecordError MissingColumns(std::vector<Column>& missing);
    // Adds the columns a file from an earlier version lacks.
    RecordError AddMissingColumns();

    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace velmora::records
