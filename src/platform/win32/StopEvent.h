// The event by which one process of this project asks another to stop, as
// SIGTERM does on POSIX: a named manual-reset event that carries the
// process's id. Internal to src/platform/win32/.
#pragma once

#include <string>

namespace velmora::platform {

inline std::wstring StopEventName(unsigned long processId) {
    return L"Local\\velmora-stop-" + std::to_wstring(processId);
}

}  // namespace velmora::platform
