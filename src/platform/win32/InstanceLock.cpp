#include "platform/InstanceLock.h"

#include <windows.h>

#include "Utf16.h"

namespace velmora::platform {

// A named mutex: the name is the lock, the handle keeps it while this object
// lives, and the system drops it with the process.
InstanceLock::InstanceLock(const std::string& name) : path_(name) {
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, Widen(name).c_str());
    if (mutex == nullptr) {
        // Another object of that name (not a mutex) or no access to it: taken
        // as held only when it is an existing instance's.
        heldElsewhere_ = ::GetLastError() == ERROR_ACCESS_DENIED;
        return;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        heldElsewhere_ = true;
        ::CloseHandle(mutex);
        return;
    }
    handle_ = mutex;
}

InstanceLock::~InstanceLock() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
}

}  // namespace velmora::platform
