// The stores of a build without SQLite and libpq (the Windows build): every
// call fails with the cause, so that nothing can take a missing record for an
// empty one.
#include <utility>

#include "records/PostgresRecordStore.h"
#include "records/RecordSupport.h"
#include "records/SqliteRecordStore.h"

namespace velmora::records {

std::string RecordsMissingCause() {
    return "this build keeps no record of the boards written: it has neither SQLite nor the "
           "PostgreSQL client library (libpq)";
}

namespace {

RecordError Missing() {
    return RecordError{RecordsMissingCause()};
}

}  // namespace

SqliteRecordStore::SqliteRecordStore(std::string path) : path_(std::move(path)) {}
SqliteRecordStore::~SqliteRecordStore() = default;
RecordError SqliteRecordStore::Open(bool) {
    return Missing();
}
void SqliteRecordStore::Close() {}
RecordError SqliteRecordStore::Store(const std::vector<BoardRecord>&, bool) {
    return Missing();
}
RecordError SqliteRecordStore::Outbox(int, std::vector<StoredRow>&) {
    return Missing();
}
RecordError SqliteRecordStore::RemoveFromOutbox(const std::vector<std::int64_t>&) {
    return Missing();
}
RecordError SqliteRecordStore::Select(const RecordFilter&, std::vector<StoredRow>&) {
    return Missing();
}
RecordError SqliteRecordStore::Summarise(const RecordFilter&, std::vector<DaySummary>&,
                                         SummaryGroups) {
    return Missing();
}

PostgresRecordStore::PostgresRecordStore(std::string url) : url_(std::move(url)) {}
PostgresRecordStore::~PostgresRecordStore() = default;
RecordError PostgresRecordStore::Connect() {
    return Missing();
}
bool PostgresRecordStore::IsConnected() const {
    return false;
}
void PostgresRecordStore::Disconnect() {}
RecordError PostgresRecordStore::Send(const std::vector<StoredRow>&) {
    return Missing();
}

}  // namespace velmora::records
