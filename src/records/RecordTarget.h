// Where the record goes: a SQLite file, or a PostgreSQL database given by a
// connection URL.
#pragma once

#include <string>

namespace velmora::records {

// True for "postgresql://..." and "postgres://...".
bool IsPostgresUrl(const std::string& target);

// The target as it may be shown or printed: the password of a URL (user:PASSWORD@
// or password=... among the parameters) replaced by "***".
std::string MaskedTarget(const std::string& target);

}  // namespace velmora::records
