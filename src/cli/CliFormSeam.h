// What the two outputs of velmora-cli share: the form kept in memory, and the
// run followed as values and told as station events (the banner only when it
// changes, each board's outcome counted). ConsoleFormSeam prints the events'
// human lines, EventFormSeam the events themselves, one JSON object a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gang/StationEvent.h"
#include "write/BoardOutcome.h"
#include "write/MemoryFormSeam.h"
#include "write/RunObserver.h"

namespace velmora {

class CliFormSeam : public MemoryFormSeam, public RunObserver {
  public:
    explicit CliFormSeam(std::string portName);

    // What the operator would see, and the run as the procedures tell it.
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void BannerShown(BannerState state, const std::string& text) override;
    void ProgressShown(int position, int maximum) override;
    void CountShown(int count) override;
    void BoardEnded(const BoardEnd& end) override;
    // Keeps why the port could not be opened (PortFailure); tells nothing itself.
    void PortOpened(const PortOpenFailure* failure) override;
    void PortPresence(bool present) override;
    void AwaitingRemoval() override;

    // Boards ended written and failed since the start, and the outcome of the
    // last one (none before the first).
    int BoardsWritten() const;
    int BoardsFailed() const;
    std::optional<BoardOutcome> LastOutcome() const;
    // Why the port could not be opened, in velmora-cli's words; empty when
    // it was, or when nothing tried.
    std::string PortFailure() const;

    // A stop request arrived; the board in hand is finished first.
    void Stopping();
    // The end of a single write: the board's outcome, or none when the write
    // was refused before a board was tried (its message has been shown).
    void SingleResult(std::optional<BoardOutcome> outcome);
    // The end of an automatic run.
    void RunEnd();
    // The run cannot start: its logo or its port cannot be used. cause says
    // why, in velmora-cli's words or the message's; told: a message box has
    // said it already.
    virtual void CannotStart(const std::string& cause, bool told) = 0;

  protected:
    // Tells one event, stamped with its time and port.
    virtual void Emit(const gang::StationEvent& event) = 0;
    // An event of kind, stamped.
    gang::StationEvent Event(gang::EventKind kind) const;

  private:
    std::string port_;
    std::int64_t startNs_;
    int boardsWritten_ = 0;
    int boardsFailed_ = 0;
    std::optional<BoardOutcome> lastOutcome_;
    std::string portFailure_;
    std::optional<std::pair<BannerState, std::string>> shownBanner_;
};

}  // namespace velmora
