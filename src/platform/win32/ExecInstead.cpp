#include "platform/ExecInstead.h"

#include <windows.h>

namespace velmora::platform {

// Windows cannot replace a process's image; callers say what is missing.
SysError ExecInstead(const std::string&, const std::vector<std::string>&) {
    return SysError{ERROR_NOT_SUPPORTED, "exec"};
}

}  // namespace velmora::platform
