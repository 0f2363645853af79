#pragma once

#include <string>

namespace velmora::platform {

// Directory of the running executable with a trailing '/', or empty when the
// system cannot tell (then files beside the executable are looked up in the
// current directory).
std::string ExecutableDir();

// What a program's file name ends in: ".exe" on Windows.
#ifdef _WIN32
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr const char* kProgramSuffix = "";
#endif

}  // namespace velmora::platform
