// The PostgreSQL store of a build without the PostgreSQL client library (the
// Windows build): every call fails with the cause, and a PostgreSQL target is
// refused before anything is written (RecordTargetMissingCause).
#include <utility>

#include "records/PostgresRecordStore.h"
#include "records/RecordSupport.h"

namespace velmora::records {

std::string PostgresMissingCause() {
    return "this build has no PostgreSQL client library (libpq): it can record into a SQLite "
           "file only";
}

PostgresRecordStore::PostgresRecordStore(std::string url) : url_(std::move(url)) {}
PostgresRecordStore::~PostgresRecordStore() = default;
RecordError PostgresRecordStore::Connect() {
    return RecordError{PostgresMissingCause()};
}
bool PostgresRecordStore::IsConnected() const {
    return false;
}
void PostgresRecordStore::Disconnect() {}
RecordError PostgresRecordStore::Send(const std::vector<StoredRow>&) {
    return RecordError{PostgresMissingCause()};
}
RecordError PostgresRecordStore::Select(const RecordFilter&, std::vector<StoredRow>& rows) {
    rows.clear();
    return RecordError{PostgresMissingCause()};
}
RecordError PostgresRecordStore::Summarise(const RecordFilter&, std::vector<DaySummary>& days,
                                           SummaryGroups) {
    days.clear();
    return RecordError{PostgresMissingCause()};
}

}  // namespace velmora::records
