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
#include "procedures/BoardWriteRecord.h"

namespace velmora {

class EventFormSeam : public CliFormSeam, public BoardEndListener {
  public:
    EventFormSeam(std::string portName, std::FILE* out = stdout);

    void StepProgress() override;
    void SetText(ControlId id, const std::string& text) override;
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void PortPresence(bool present) override;
    void AwaitingRemoval() override;

    void Stopping() override;
    void SingleResult(bool written, int code) override;
    void RunEnd(int written, int failed) override;
    void CannotStart(const std::string& cause) override;

    void BoardEnded(const records::BoardRecord& row) override;

  protected:
    void BannerChanged(BannerState state, const std::string& text) override;

  private:
    // One object, fields given as a JSON object text's members by the caller.
    template <typename Fields>
    void Emit(const char* event, Fields&& fields);

    std::string port_;
    std::FILE* out_;
    std::int64_t startNs_;
    std::mutex emitMutex_;
    std::string lastMessage_;  // under emitMutex_
};

}  // namespace velmora
