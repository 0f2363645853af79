// Where this bench records its boards, from config.ini and the command line:
// the bench's own SQLite file records.sqlite beside config.ini, or the file a
// target names; a PostgreSQL URL as target adds the shared database, with the
// bench's file as its outbox. The station is config.ini's RECORDS/STATION, or
// the host name.
#pragma once

#include <optional>
#include <string>

#include "records/Recorder.h"

namespace velmora {

inline constexpr const char* kRecordFileName = "records.sqlite";

// target: from the command line (velmora-cli --record); when not given,
// RECORDS/DATABASE of config.ini; when that is empty too, the default file.
records::RecorderSettings RecorderSettingsFor(const std::string& configPath,
                                              const std::optional<std::string>& target,
                                              const std::string& program);

}  // namespace velmora
