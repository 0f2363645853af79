// Whether this build can keep a record of the boards written, and where. The
// Windows build has no PostgreSQL client library, and no SQLite either unless
// built with Qt's cache: its missing stores answer every call with the cause.
#pragma once

#include <string>

#include "records/RecordTarget.h"

namespace velmora::records {

// Empty when this build has the record databases; else why it has none.
std::string RecordsMissingCause();
// Empty when this build has the PostgreSQL client library; else the cause.
std::string PostgresMissingCause();

// Empty when this build can record to target (a SQLite file or a PostgreSQL
// URL); else why not.
inline std::string RecordTargetMissingCause(const std::string& target) {
    std::string cause = RecordsMissingCause();
    if (cause.empty() && IsPostgresUrl(target)) cause = PostgresMissingCause();
    return cause;
}

}  // namespace velmora::records
