// Standard input read line by line without blocking, so that a program can
// wait for a command beside other events (DescriptorWait on Fd()).
#pragma once

#include <string>
#include <vector>

#include "platform/SysError.h"

namespace velmora::platform {

class StandardInput {
  public:
    int Fd() const;

    // Reads what is there now (call it when Fd() is readable) and appends the
    // complete lines to lines, without their line ends. At the end of input a
    // last unterminated line is delivered too and ended becomes true.
    SysError ReadLines(std::vector<std::string>& lines, bool& ended);

  private:
    std::string partial_;
};

}  // namespace velmora::platform
