/*
 * Asks the system for the computer's DNS host name; empty on failure.
 */
#include "platform/HostName.h"

#include <windows.h>

#include "Utf16.h"

namespace velmora::platform {

std::string HostName() {
    wchar_t name[256] = {};
    DWORD size = sizeof name / sizeof name[0];
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
    // On success size no longer counts the terminating null.
    return Narrow(std::wstring_view(name, size));
}

}  // namespace velmora::platform
