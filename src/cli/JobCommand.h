// velmora-cli job new OUT and job show FILE: making a job file and showing
// what one holds.
#pragma once

#include "cli/CliOptions.h"

namespace velmora {

// Runs the job command that options name; returns the exit status.
int RunJobCommand(const CliOptions& options);

}  // namespace velmora
