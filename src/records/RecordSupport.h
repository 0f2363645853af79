// Whether this build can keep a record of the boards written at all. The
// Windows build has neither SQLite nor the PostgreSQL client library: its
// stores answer every call with the cause, and the programs keep no record.
#pragma once

#include <string>

namespace velmora::records {

// Empty when this build has the record databases; else why it has none.
std::string RecordsMissingCause();

}  // namespace velmora::records
