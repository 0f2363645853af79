// The SQLite store of a build without SQLite (the Windows build without Qt's
// cache): every call fails with the cause, so that nothing can take a missing
// record for an empty one. NoPostgresRecordStore.cpp answers for PostgreSQL.
#include <utility>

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
RecordError SqliteRecordStore::Count(const RecordFilter&, long long& count) {
    count = 0;
    return Missing();
}
RecordError SqliteRecordStore::Summarise(const RecordFilter&, std::vector<DaySummary>&,
                                         SummaryGroups) {
    return Missing();
}

}  // namespace velmora::records
