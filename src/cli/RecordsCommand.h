// velmora-cli records: the boards recorded in the bench's own file.
#pragma once

#include <string>

#include "cli/CliOptions.h"

namespace velmora {

// Lists the record as options ask (filtered; a table, CSV or a summary);
// returns the exit status.
int RunRecordsCommand(const CliOptions& options, const std::string& configPath);

}  // namespace velmora
