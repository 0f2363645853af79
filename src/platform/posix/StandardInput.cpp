/*
 * Reads standard input in chunks of up to 4096 bytes and hands out whole lines, keeping an
 * unfinished tail in partial_ for the next call.
 */
#include "platform/StandardInput.h"

#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

int StandardInput::Fd() const {
    return STDIN_FILENO;
}

SysError StandardInput::ReadLines(std::vector<std::string>& lines, bool& ended) {
    ended = false;
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN) return {};
        return SysError::FromErrno("read");
    }
    if (n == 0) {
        ended = true;
        // Input that ends without a newline still yields its last line.
        if (!partial_.empty()) lines.push_back(std::move(partial_));
        partial_.clear();
        return {};
    }
    partial_.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = partial_.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // After "ab\r\ncd" start is 4: "ab" was handed out and "cd" stays.
    partial_.erase(0, start);
    return {};
}

}  // namespace velmora::platform
