// Running another program in place of this process, with this process's
// standard streams and environment.
//
// Contract: ExecInstead returns only when the program could not be started
// (no such file, not executable); on success this process's image is replaced
// and nothing after the call runs. Windows has no such call: there the
// program runs as a child on this process's standard streams and console,
// and this process ends with its exit status once it has ended.
#pragma once

#include <string>
#include <vector>

#include "platform/SysError.h"

namespace velmora::platform {

// program is a path; args are its arguments after its own name.
SysError ExecInstead(const std::string& program, const std::vector<std::string>& args);

}  // namespace velmora::platform
