// A text output that lines are appended to: a file (kept, and added to), or
// standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/SysError.h"

namespace velmora::platform {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for appending: what it already holds is kept, and every
    // write goes to its end, even when several processes append to it. A
    // missing file is made, 0666 less the umask (on Windows with the
    // directory's inherited access rules).
    SysError Append(const std::string& path);
    void UseStandardError();

    // Writes all of text; nothing happens before Create or UseStandardError.
    SysError Write(std::string_view text);

  private:
#ifdef _WIN32
    void* handle_ = nullptr;  // a HANDLE
#else
    int fd_ = -1;
#endif
    bool owned_ = false;
};

}  // namespace velmora::platform
