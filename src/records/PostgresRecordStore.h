// The record in a PostgreSQL database shared by several benches: table
// board_writes with the same columns as the bench's own file, created when
// missing. A row whose uid is already there is left alone, so that a resend
// after a lost acknowledgement cannot duplicate it.
//
// One object is used by one thread at a time. Every value reaches SQL as a
// bound parameter; errors name the database with its password masked.
#pragma once

#include <string>
#include <vector>

#include "records/RecordError.h"
#include "records/RecordFilter.h"
#include "records/SqliteRecordStore.h"

struct pg_conn;
struct pg_result;

namespace velmora::records {

class PostgresRecordStore {
  public:
    // Limits a connection attempt and an unacknowledged send, so that a lost
    // server never holds the recording thread for long; the URL may set
    // connect_timeout and tcp_user_timeout itself.
    static constexpr const char* kConnectTimeoutSeconds = "5";
    static constexpr const char* kTcpUserTimeoutMs = "5000";

    explicit PostgresRecordStore(std::string url);
    ~PostgresRecordStore();
    PostgresRecordStore(const PostgresRecordStore&) = delete;
    PostgresRecordStore& operator=(const PostgresRecordStore&) = delete;

    // Connects and creates the table when missing; a good connection is kept.
    RecordError Connect();
    bool IsConnected() const;
    void Disconnect();

    // Sends the rows in one transaction, in the order given: all or none.
    RecordError Send(const std::vector<StoredRow>& rows);

    // The whole line's record, every bench's rows: those that pass the
    // filter, oldest first; and boards written and failed per day and
    // station, as SqliteRecordStore gives them for one bench. A time in the
    // filter must end with a whole field ("2026-12-15", "2026-12-15T08").
    RecordError Select(const RecordFilter& filter, std::vector<StoredRow>& rows);
    RecordError Summarise(const RecordFilter& filter, std::vector<DaySummary>& days,
                          SummaryGroups groups = SummaryGroups::ByStation);

  private:
    RecordError Fail(const std::string& what);
    RecordError Exec(const std::string& sql);
    // A query with its values bound; its result in out (the caller clears it).
    RecordError Query(const std::string& sql, const std::vector<std::string>& params,
                      pg_result*& out);
    // Adds the columns a table made by an earlier version lacks.
    RecordError AddMissingColumns();
    // Makes the day counts summaries read (once, for the table); false when
    // they cannot be made.
    bool MakeDayCounts();

    std::string url_;
    pg_conn* conn_ = nullptr;
    bool dayCounts_ = false;  // the day counts are there and kept
};

}  // namespace velmora::records
