/*
 * Turns what a run shows or reports into station events and hands them to Emit(), which a derived
 * class prints. Event() stamps the kind, the port name and the start time, and the handler then
 * fills in the fields its kind carries. Along the way the board counts, the last outcome, the last
 * banner and the port's failure text are kept, read and written under mutex_. Emit() is called
 * with that lock released, so a derived class may read the counts from inside it.
 */
#include "cli/CliFormSeam.h"

#include <mutex>

#include "platform/Clock.h"
#include "text/Tr.h"
#include "write/PortOpenFailure.h"
#include "write/StatusPanel.h"

namespace velmora {

using gang::EventKind;
using gang::StationEvent;

CliFormSeam::CliFormSeam(std::string portName)
    : port_(std::move(portName)), startNs_(platform::MonotonicNs()) {}

StationEvent CliFormSeam::Event(EventKind kind) const {
    return gang::StampedEvent(kind, port_, startNs_);
}

void CliFormSeam::MessageBox(BoxKind, const std::string& text) {
    // The box's kind is dropped here: the event carries only the text.
    StationEvent event = Event(EventKind::kMessage);
    event.text = text::ShownText(text);
    Emit(event);
}

void CliFormSeam::ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) {
    StationEvent event = Event(EventKind::kPrompt);
    event.text = FailurePromptText(protocol, portNumber, automaticRun);
    Emit(event);
}

void CliFormSeam::Notice(const std::string& text) {
    StationEvent event = Event(EventKind::kNotice);
    event.text = text::ShownText(text);
    Emit(event);
}

void CliFormSeam::BannerShown(BannerState state, const std::string& text) {
    // The automatic loop shows the grey banner again after every empty probe:
    // only a change is told.
    {
        // Check and store are one step under the lock, so two callers cannot both tell the same
        // change. State and text must both match for a banner to be skipped: a failed banner with
        // a new reason is told.
        std::lock_guard lock(mutex_);
        if (shownBanner_ && shownBanner_->first == state && shownBanner_->second == text) return;
        shownBanner_ = std::make_pair(state, text);
    }
    StationEvent event = Event(EventKind::kBanner);
    event.banner = state;
    event.text = text;
    Emit(event);
}

void CliFormSeam::ProgressShown(int position, int maximum) {
    // A new range and the bar going back show position 0: only steps are told.
    if (position <= 0) return;
    StationEvent event = Event(EventKind::kProgress);
    event.n = position;
    event.max = maximum;
    Emit(event);
}

void CliFormSeam::CountShown(int count) {
    StationEvent event = Event(EventKind::kCounter);
    event.count = count;
    Emit(event);
}

void CliFormSeam::BoardEnded(const BoardEnd& end) {
    const OutcomeFacts& facts = FactsOf(end.outcome);
    {
        std::lock_guard lock(mutex_);
        // The conditional picks the counter itself, so just one of the two goes up: with 3 written
        // and 1 failed, a written board makes it 4 and 1. This comes before Emit(), so whoever
        // handles the event finds this board counted.
        ++(facts.written ? boardsWritten_ : boardsFailed_);
        lastOutcome_ = end.outcome;
    }
    const records::BoardRecord& row = end.row;
    StationEvent event = Event(EventKind::kBoard);
    gang::BoardReport& b = event.board;
    b.result = facts.code;
    b.outcome = std::string(facts.name);
    b.written = facts.written;
    b.counted = row.counted;
    b.durationMs = row.durationMs;
    b.protocol = row.protocol;
    b.boardType = row.boardType;
    b.uniqueAddress = row.hartUniqueAddress;
    b.revision = row.hartRevision;
    Emit(event);
}

void CliFormSeam::PortOpened(const PortOpenFailure* failure) {
    std::lock_guard lock(mutex_);
    // A null failure means the port opened, and clears the text an earlier try left.
    portFailure_ = failure != nullptr ? failure->Text() : std::string();
}

void CliFormSeam::PortPresence(bool present) {
    Emit(Event(present ? EventKind::kPortBack : EventKind::kPortLost));
}

void CliFormSeam::AwaitingRemoval() {
    Emit(Event(EventKind::kWaitingRemoval));
}

void CliFormSeam::Stopping() {
    Emit(Event(EventKind::kStopping));
}

void CliFormSeam::SingleResult(std::optional<BoardOutcome> outcome) {
    StationEvent event = Event(EventKind::kEnd);
    event.boardsWritten = BoardsWritten();
    event.boardsFailed = BoardsFailed();
    // Without an outcome no result code is set here, so a refused write is told apart by its
    // outcome word alone.
    if (outcome) {
        event.result = FactsOf(*outcome).code;
        event.outcome = std::string(FactsOf(*outcome).name);
    } else {
        event.outcome = "refused";
    }
    Emit(event);
}

void CliFormSeam::RunEnd() {
    StationEvent event = Event(EventKind::kEnd);
    event.boardsWritten = BoardsWritten();
    event.boardsFailed = BoardsFailed();
    Emit(event);
}

int CliFormSeam::BoardsWritten() const {
    std::lock_guard lock(mutex_);
    return boardsWritten_;
}

int CliFormSeam::BoardsFailed() const {
    std::lock_guard lock(mutex_);
    return boardsFailed_;
}

std::optional<BoardOutcome> CliFormSeam::LastOutcome() const {
    std::lock_guard lock(mutex_);
    return lastOutcome_;
}

std::string CliFormSeam::PortFailure() const {
    std::lock_guard lock(mutex_);
    return portFailure_;
}

}  // namespace velmora
