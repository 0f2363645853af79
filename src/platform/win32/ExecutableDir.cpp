/*
 * Cuts the running executable's path after its last separator, which stays on the result; a
 * failure gives an empty string.
 */
#include "platform/ExecutableDir.h"

#include <windows.h>

#include <vector>

#include "Utf16.h"

namespace velmora::platform {

std::string ExecutableDir() {
    // Long paths need more than MAX_PATH: grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A cut-off name makes n equal the buffer size, so only a smaller n is whole.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const auto separator = path.find_last_of(L"\\/");
            if (separator == std::wstring::npos) return {};
            return Narrow(path.substr(0, separator + 1));
        }
        // Doubling from 260 makes 33280 the last size tried.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace velmora::platform
