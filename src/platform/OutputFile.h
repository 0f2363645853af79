// A text output that lines are appended to: a file made (or emptied) for the
// purpose, or standard error.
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

    // Creates path (or empties an existing file), 0666 less the umask (on
    // Windows with the directory's inherited access rules).
    SysError Create(const std::string& path);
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
