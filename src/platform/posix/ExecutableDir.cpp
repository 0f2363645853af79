/*
 * Finds the directory of the running executable through /proc, with its trailing slash, or gives
 * an empty string.
 */
#include "platform/ExecutableDir.h"

#include <unistd.h>

#include <vector>

namespace velmora::platform {

std::string ExecutableDir() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path silently, so a completely filled buffer is treated as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace velmora::platform
