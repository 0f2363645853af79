// The command line of a program started with CreateProcess. Internal to
// src/platform/win32/.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

// program and args (UTF-8), each quoted so that the C runtime's parser of the
// started program reads back exactly these arguments.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace velmora::platform
