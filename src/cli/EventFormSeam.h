// The form of a station: velmora-cli --events prints what the operator would
// see as JSON Lines on standard output, one object per event, each flushed at
// once, for a supervisor to read. Every object has "event", "t_ms" (monotonic
// milliseconds since the seam was made, at the program's start) and "port"
// (the COM name). The fields of each event are listed in the usage text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli/CliFormSeam.h"

namespace velmora {

class EventFormSeam : public CliFormSeam {
  public:
    EventFormSeam(std::string portName, std::FILE* out = stdout);

    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void PortPresence(bool present) override;
    void AwaitingRemoval() override;

    void Stopping() override;
    void SingleResult(std::optional<BoardOutcome> outcome) override;
    void RunEnd() override;
    void CannotStart(const std::string& cause, bool told) override;

  protected:
    void BannerChanged(BannerState state, const std::string& text) override;
    void ProgressStepped(int position, int maximum) override;
    void Counted(int count) override;
    void BoardFinished(const BoardEnd& end) override;

  private:
    // One object, fields given as a JSON object text's members by the caller.
    template <typename Fields>
    void Emit(const char* event, Fields&& fields);

    std::string port_;
    std::FILE* out_;
    std::int64_t startNs_;
    std::mutex emitMutex_;
};

}  // namespace velmora
