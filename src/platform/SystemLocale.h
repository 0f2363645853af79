#pragma once

#include <string>

namespace velmora::platform {

// The name of the locale the user's messages are in, as the system gives it:
// on POSIX the first set of LC_ALL, LC_MESSAGES and LANG ("en_US.UTF-8",
// "C"), on Windows the user's interface language ("en-US", "zh-CN"). Empty
// when none is set.
std::string SystemLocaleName();

}  // namespace velmora::platform
