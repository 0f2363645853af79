// Paths in the tests are UTF-8 strings, as in the tool. std::filesystem takes
// a narrow string in the system's code page on Windows, so a Chinese name must
// go through Utf8Path there; on POSIX the bytes pass as they are.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::test {

inline std::filesystem::path Utf8Path(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace velmora::test
