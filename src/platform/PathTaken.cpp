/*
 * Looks at the name itself without following a link, so a dangling link counts as taken.
 */
#include <filesystem>
#include <system_error>

#include "platform/Files.h"

namespace velmora::platform {

bool PathTaken(const std::string& path) {
    std::error_code error;
    // The u8string makes the path's bytes be read as UTF-8.
    const auto status = std::filesystem::symlink_status(
        std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace velmora::platform
