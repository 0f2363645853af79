// velmora-cli's own command: a board written once, or board after board
// (--auto), on one port or, with several --port, by a gang of stations.
#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "settings/ConfigPath.h"

namespace velmora {

// Writes as options ask, the desktop tool's saved choices standing in for
// those left out; args is the command line as given (without the program's
// name), from which a gang makes its stations' command lines. Returns the
// exit status.
int RunWriteCommand(CliOptions options, const std::vector<std::string>& args,
                    const ConfigLocation& location);

}  // namespace velmora
