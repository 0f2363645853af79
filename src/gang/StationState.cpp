/*
 * Keeps what a supervisor knows of one station, with no I/O or clock of its own. Calls from
 * outside become inputs to a single transition function, and events also update the fields that
 * describe the current board and run. A run goes from Started through its events to Ended, and the
 * events must be applied before Ended, since an end or error seen earlier decides what the
 * process's exit means. Note then reduces phase and fields to the one text worth showing.
 */
#include "gang/StationState.h"

#include "write/BoardOutcome.h"

namespace velmora::gang {

// An input that makes no sense in the current phase returns that phase unchanged, so late or
// repeated inputs do no harm to a result already reached.
StationPhase NextPhase(StationPhase phase, StationInput input) {
    // The phases in which the process is still there. StationState::Active lists the same four, so
    // the two must change together.
    const bool active = phase == StationPhase::Running || phase == StationPhase::Stopping ||
                        phase == StationPhase::Ending || phase == StationPhase::Refusing;
    switch (input) {
        case StationInput::kStart:
            return active ? phase : StationPhase::Running;
        case StationInput::kStopAsked:
            // A stop asked for during Ending or Refusing changes nothing, as the process is
            // already on its way out.
            return phase == StationPhase::Running ? StationPhase::Stopping : phase;
        case StationInput::kEndEvent:
            return phase == StationPhase::Running || phase == StationPhase::Stopping
                       ? StationPhase::Ending
                       : phase;
        case StationInput::kErrorEvent:
            return phase == StationPhase::Running || phase == StationPhase::Stopping
                       ? StationPhase::Refusing
                       : phase;
        case StationInput::kExitedNormally:
        case StationInput::kExitedAbnormally:
            // Keeps a final phase final: after Unanswered, an exit reported later does not turn it
            // into Unexpected.
            if (!active) return phase;
            // Tested before the exit status, because a station that told its error cannot start,
            // whatever status it leaves with.
            if (phase == StationPhase::Refusing) return StationPhase::CannotStart;
            // Both signs are needed. Status 0 without an end event, or an end event followed by
            // status 1, falls through to Unexpected.
            if (phase == StationPhase::Ending && input == StationInput::kExitedNormally)
                return StationPhase::Stopped;
            return StationPhase::Unexpected;
        case StationInput::kKilledForNoAnswer:
            return active ? StationPhase::Unanswered : phase;
        case StationInput::kFailedToStart:
            return StationPhase::CannotStart;
    }
    return phase;
}

// The counters, the last board with its duration, and the banner are left as they were, so they
// run on across restarts. Call this only when the process is not active: the phase would ignore
// the start, yet the fields would still be cleared.
void StationState::Started() {
    Move(StationInput::kStart);
    progress_ = 0;
    prompt_.clear();
    message_.clear();
    failure_.clear();
    error_.clear();
    boardFailed_ = false;
    boardInHand_ = false;
    boardLost_ = false;
    portLost_ = false;
    waitingRemoval_ = false;
    exitStatus_ = 0;
}

void StationState::StopRequested() {
    Move(StationInput::kStopAsked);
}

void StationState::Apply(const StationEvent& event) {
    switch (event.kind) {
        case EventKind::kBanner:
            runBegan_ = true;
            banner_ = event.banner;
            bannerText_ = event.text;
            if (event.banner == BannerState::Failed) {
                boardFailed_ = true;
                // Kept apart from the banner's own text, so the cause is still known after a later
                // idle banner has replaced that text.
                failure_ = event.text;
            } else if (event.banner == BannerState::Idle) {
                waitingRemoval_ = false;  // the fixture was found empty
            } else if (event.banner == BannerState::Writing) {
                // From here until the board event the station owes a result; Ended relies on this
                // flag to notice a board that never got one.
                boardInHand_ = true;
                // The failure stays until the next board starts.
                boardFailed_ = false;
                waitingRemoval_ = false;
                failure_.clear();
                prompt_.clear();
                message_.clear();
            }
            break;
        case EventKind::kProgress:
            progress_ = event.n;
            progressMax_ = event.max;
            break;
        case EventKind::kBoard:
            // The counters are the board ends: a board is counted once, when
            // its station has finished with it, however its process ends later.
            // A failed board is taken off before the next one is written.
            if (event.board.written) {
                ++written_;
            } else {
                ++failed_;
                boardFailed_ = true;
                waitingRemoval_ = true;
            }
            lastDurationMs_ = event.board.durationMs;
            lastBoard_ = event.board;
            progress_ = 0;
            // Closing the board here prevents a double count. If a failed board makes the count 2
            // and the process then crashes, Ended finds nothing in hand and the count stays 2.
            boardInHand_ = false;
            break;
        case EventKind::kPrompt:
            prompt_ = event.text;
            break;
        case EventKind::kMessage:
            message_ = event.text;
            break;
        case EventKind::kWaitingRemoval:
            waitingRemoval_ = true;
            break;
        case EventKind::kPortLost:
            portLost_ = true;
            break;
        case EventKind::kPortBack:
            portLost_ = false;
            break;
        case EventKind::kError:
            error_ = event.text;
            // The text is stored whatever the phase, but only Running or Stopping moves on to
            // Refusing.
            Move(StationInput::kErrorEvent);
            break;
        case EventKind::kEnd:
            boardInHand_ = false;  // a station ends after the board in hand
            Move(StationInput::kEndEvent);
            break;
        default:
            break;
    }
}

void StationState::Ended(bool normalExit, int exitStatus, bool killedForNoAnswer) {
    exitStatus_ = exitStatus;
    portLost_ = false;
    progress_ = 0;
    // Must come before the check below, which reads the new phase. A kill for no answer takes
    // precedence over the exit status.
    Move(killedForNoAnswer ? StationInput::kKilledForNoAnswer
         : normalExit      ? StationInput::kExitedNormally
                           : StationInput::kExitedAbnormally);
    // A board still open at a faulty exit is closed on the station's behalf. With 4 written, 0
    // failed and a fifth in hand, the result is 4 and 1.
    if (boardInHand_ &&
        (phase_ == StationPhase::Unexpected || phase_ == StationPhase::Unanswered)) {
        const OutcomeFacts& lost = FactsOf(BoardOutcome::kStationLost);
        BoardReport report;
        report.result = lost.code;
        report.outcome = std::string(lost.name);
        report.lost = true;
        // The report starts out fresh, so board type, address and revision stay unset instead of
        // repeating those of the board before. Only the protocol is carried over, and it stays
        // empty when there was no earlier board.
        if (lastBoard_) report.protocol = lastBoard_->protocol;
        lastBoard_ = report;
        boardInHand_ = false;
        boardLost_ = true;
        ++failed_;
    }
}

void StationState::FailedToStart(const std::string& why) {
    error_ = why;
    // Accepted from any phase, unlike the other inputs.
    Move(StationInput::kFailedToStart);
}

std::string StationState::Note() const {
    switch (phase_) {
        case StationPhase::NotStarted:
            return {};  // the banner says so
        case StationPhase::Stopped:
            return kTextStopped;
        case StationPhase::Unexpected:
            return kTextStoppedUnexpectedly;
        case StationPhase::Unanswered:
            return kTextStopUnanswered;
        case StationPhase::CannotStart:
            // The cause is added only when there is one, so the text does not end in a bare colon.
            return std::string(kTextCannotStart) + (error_.empty() ? "" : "：" + error_);
        case StationPhase::Stopping:
            return kTextStopping;
        case StationPhase::Running:
        case StationPhase::Ending:
        case StationPhase::Refusing:
            break;
    }
    // Reached only while Running, Ending or Refusing, and the first match wins. After a failed
    // board without a prompt, the request to take it off shows first; an idle banner clears that
    // and the failure text takes its place until the next writing banner. The plain message comes
    // last.
    if (portLost_) return kTextPortLost;
    if (!prompt_.empty()) return prompt_;
    if (waitingRemoval_) return kTextTakeBoardOff;
    if (boardFailed_) return failure_;
    return message_;
}

}  // namespace velmora::gang
