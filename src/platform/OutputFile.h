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

    // Creates path (or empties an existing file), 0666 less the umask.
    SysError Create(const std::string& path);
    void UseStandardError();

    // Writes all of text; nothing happens before Create or UseStandardError.
    SysError Write(std::string_view text);

  private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace velmora::platform
