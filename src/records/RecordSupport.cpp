#include "records/RecordSupport.h"

namespace velmora::records {

// This build has SQLite and libpq (NoRecordStores.cpp is the other answer).
std::string RecordsMissingCause() {
    return {};
}

}  // namespace velmora::records
