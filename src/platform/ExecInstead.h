// Running another program in place of this process, with this process's
// standard streams and environment.
//
// Contract: ExecInstead returns only when the program could not be started
// (no such file, not executable; on Windows always, as it has no such call);
// on success this process's image is replaced and nothing after the call runs.
#pragma once

#include <string>
#include <vector>

#include "platform/SysError.h"

namespace velmora::platform {

// program is a path; args are its arguments after its own name.
SysError ExecInstead(const std::string& program, const std::vector<std::string>& args);

}  // namespace velmora::platform
