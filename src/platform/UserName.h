#pragma once

#include <string>

namespace velmora::platform {

// The name of the user running the program, as the session gives it (USER,
// or USERNAME on Windows); empty when it does not.
std::string UserName();

}  // namespace velmora::platform
