#pragma once

#include <string>

namespace velmora::platform {

// The machine's host name; empty when the system cannot tell.
std::string HostName();

}  // namespace velmora::platform
