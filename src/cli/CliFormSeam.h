// What the two outputs of velmora-cli share: the form kept in memory, the
// run followed as values (the banner printed only when it changes, each
// board's outcome counted), and the lines that end a run. ConsoleFormSeam
// prints lines for a person, EventFormSeam JSON objects for a program.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "write/BoardOutcome.h"
#include "write/MemoryFormSeam.h"
#include "write/RunObserver.h"

namespace velmora {

class CliFormSeam : public MemoryFormSeam, public RunObserver {
  public:
    // The run, as the procedures tell it.
    void BannerShown(BannerState state, const std::string& text) override;
    void ProgressShown(int position, int maximum) override;
    void CountShown(int count) override;
    void BoardEnded(const BoardEnd& end) override;
    // Keeps why the port could not be opened (PortFailure), for the lines
    // that end the run; prints nothing itself.
    void PortOpened(const PortOpenFailure* failure) override;

    // Boards ended written and failed since the start, and the outcome of the
    // last one (none before the first).
    int BoardsWritten() const;
    int BoardsFailed() const;
    std::optional<BoardOutcome> LastOutcome() const;
    // Why the port could not be opened, in velmora-cli's words; empty when
    // it was, or when nothing tried.
    std::string PortFailure() const;

    // A stop request arrived; the board in hand is finished first.
    virtual void Stopping() = 0;
    // The end of a single write: the board's outcome, or none when the write
    // was refused before a board was tried (its message has been shown).
    virtual void SingleResult(std::optional<BoardOutcome> outcome) = 0;
    // The end of an automatic run.
    virtual void RunEnd() = 0;
    // The run cannot start: its logo or its port cannot be used. cause says
    // why, in velmora-cli's words or the message's; told: a message box has
    // said it already.
    virtual void CannotStart(const std::string& cause, bool told) = 0;

  protected:
    // Called when the banner differs from the one last shown: the automatic
    // loop shows the grey banner again after every empty probe, and only what
    // the operator would see change is printed.
    virtual void BannerChanged(BannerState state, const std::string& text) = 0;
    // The progress bar stepped to position of maximum.
    virtual void ProgressStepped(int position, int maximum) = 0;
    virtual void Counted(int count) = 0;
    // A board's end, after it has been counted.
    virtual void BoardFinished(const BoardEnd& /*end*/) {}

  private:
    int boardsWritten_ = 0;
    int boardsFailed_ = 0;
    std::optional<BoardOutcome> lastOutcome_;
    std::string portFailure_;
    std::optional<std::pair<BannerState, std::string>> shownBanner_;
};

}  // namespace velmora
