// The form of velmora-cli: the controls kept in memory, and what the operator
// would see printed as the events' human lines on standard output (messages
// on standard error). A board's end has no line of its own: the banner says
// it.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "cli/CliFormSeam.h"

namespace velmora {

class ConsoleFormSeam : public CliFormSeam {
  public:
    explicit ConsoleFormSeam(std::string portName, std::FILE* out = stdout,
                             std::FILE* err = stderr);

    void CannotStart(const std::string& cause, bool told) override;

  protected:
    void Emit(const gang::StationEvent& event) override;

  private:
    std::FILE* out_;
    std::FILE* err_;
    std::mutex printMutex_;
};

}  // namespace velmora
