// UTF-8 inside, UTF-16 at the Win32 boundary: every wide call of the platform
// layer converts through these. Internal to src/platform/win32/.
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// Invalid UTF-8 becomes U+FFFD, as MultiByteToWideChar does.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace velmora::platform
