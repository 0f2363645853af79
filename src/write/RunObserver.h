// What the write procedures tell whoever follows a run, as values: the banner,
// the progress, the count of boards written, each board's end with its
// outcome, the port opened or not and why, the port's device going and coming
// back, and a failed board awaited off the fixture. The window, velmora-cli's
// lines and events, the record and a gang's stations take them from here;
// none reads them back out of a control's text or a message box.
//
// Called on the thread of the procedure that reports (the user-interface
// thread or a worker), in the order things happen; an observer must not block
// for long, nor call back into the procedures.
#pragma once

#include <string>
#include <vector>

#include "records/BoardRecord.h"
#include "write/BoardOutcome.h"
#include "write/FormSeam.h"

namespace velmora {

struct PortOpenFailure;

// A board's end: its outcome and the record of it.
struct BoardEnd {
    BoardOutcome outcome = BoardOutcome::kRequestFailed;
    records::BoardRecord row;
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;

    virtual void BannerShown(BannerState /*state*/, const std::string& /*text*/) {}
    // The progress bar at position of maximum (a new range shows position 0).
    virtual void ProgressShown(int /*position*/, int /*maximum*/) {}
    // The counter of boards written shows count.
    virtual void CountShown(int /*count*/) {}
    virtual void BoardEnded(const BoardEnd& /*end*/) {}
    // After each attempt to open the port that the operator chose: why it
    // could not be opened, or null when it was.
    virtual void PortOpened(const PortOpenFailure* /*failure*/) {}
    // The serial device of an automatic run went away (false), or is back and
    // the port reopened (true).
    virtual void PortPresence(bool /*present*/) {}
    // An automatic run that goes on past a failed board waits for that board
    // to be taken away before it looks for the next.
    virtual void AwaitingRemoval() {}
};

// Tells every observer added, in the order added. Observers are added before
// the first write and live as long as the form.
class RunObservers : public RunObserver {
  public:
    void Add(RunObserver* observer) { observers_.push_back(observer); }
    void Remove(RunObserver* observer);

    void BannerShown(BannerState state, const std::string& text) override;
    void ProgressShown(int position, int maximum) override;
    void CountShown(int count) override;
    void BoardEnded(const BoardEnd& end) override;
    void PortOpened(const PortOpenFailure* failure) override;
    void PortPresence(bool present) override;
    void AwaitingRemoval() override;

  private:
    std::vector<RunObserver*> observers_;
};

}  // namespace velmora
