#pragma once

#include <string>

namespace velmora::platform {

// Directory of the running executable with a trailing '/', or empty when the
// system cannot tell (then files beside the executable are looked up in the
// current directory).
std::string ExecutableDir();

}  // namespace velmora::platform
