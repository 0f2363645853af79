// The form of a station: velmora-cli --events prints what the operator would
// see as station events (gang/StationEvent.h), one JSON object a line on
// standard output, each flushed at once, for a supervisor to read.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "cli/CliFormSeam.h"

namespace velmora {

class EventFormSeam : public CliFormSeam {
  public:
    explicit EventFormSeam(std::string portName, std::FILE* out = stdout);

    void CannotStart(const std::string& cause, bool told) override;

  protected:
    void Emit(const gang::StationEvent& event) override;

  private:
    std::string port_;
    std::FILE* out_;
    std::mutex emitMutex_;
};

}  // namespace velmora
