/*
 * Folds a station's events and the fate of its process into what can be shown of it. Started
 * clears the last run, Apply updates the fields event by event, and Ended or FailedToStart fixes
 * the closing phase, for which Ended relies on the error, end and board-in-hand marks that Apply
 * left. Note then reduces all this to one text.
 */
#include "gangview/StationState.h"

namespace velmora {

// The banner, the last duration and progressMax_ also stay as the last run left them.
void StationState::Started() {
    phase_ = StationPhase::Running;
    progress_ = 0;
    prompt_.clear();
    message_.clear();
    failure_.clear();
    error_.clear();
    boardFailed_ = false;
    boardInHand_ = false;
    boardLost_ = false;
    endSeen_ = false;
    portLost_ = false;
    waitingRemoval_ = false;
    exitStatus_ = 0;
}

void StationState::StopRequested() {
    if (phase_ == StationPhase::Running) phase_ = StationPhase::Stopping;
}

void StationState::Apply(const StationEvent& event) {
    switch (event.type) {
        case StationEventType::Banner:
            banner_ = event.kind;
            bannerText_ = event.text;
            // The banner marks the failure but does not count it; failed_ grows with the Board
            // event.
            if (event.kind == BannerState::Failed) {
                boardFailed_ = true;
                failure_ = event.text;
            } else if (event.kind == BannerState::Idle) {
                waitingRemoval_ = false;  // the fixture was found empty
            } else if (event.kind == BannerState::Writing) {
                boardInHand_ = true;
                // The failure stays on the tile until the next board starts.
                boardFailed_ = false;
                waitingRemoval_ = false;
                failure_.clear();
                prompt_.clear();
                message_.clear();
            }
            break;
        case StationEventType::Progress:
            progress_ = event.n;
            progressMax_ = event.max;
            break;
        case StationEventType::Board:
            // The counters are the board ends: a board is counted once, when
            // its station has finished with it, however its process ends later.
            // A failed board is taken off before the next one is written.
            if (event.written) {
                ++written_;
            } else {
                ++failed_;
                boardFailed_ = true;
                waitingRemoval_ = true;
            }
            if (event.durationMs) lastDurationMs_ = *event.durationMs;
            progress_ = 0;
            // Cleared so that Ended does not count this board a second time as lost.
            boardInHand_ = false;
            break;
        case StationEventType::Prompt:
            prompt_ = event.text;
            break;
        case StationEventType::Message:
            message_ = event.text;
            break;
        case StationEventType::WaitingRemoval:
            waitingRemoval_ = true;
            break;
        case StationEventType::PortLost:
            portLost_ = true;
            break;
        case StationEventType::PortBack:
            portLost_ = false;
            break;
        case StationEventType::Error:
            error_ = event.text;
            break;
        case StationEventType::End:
            endSeen_ = true;
            boardInHand_ = false;  // a station ends after the board in hand
            break;
        // written_ grows with Board events, so the station's own counter changes nothing here.
        case StationEventType::Written:
        case StationEventType::Other:
            break;
    }
}

void StationState::Ended(bool normalExit, int exitStatus, bool killedForNoAnswer) {
    exitStatus_ = exitStatus;
    portLost_ = false;
    progress_ = 0;
    // The order decides: a kill outranks an error text, and an error text outranks the exit.
    // Stopped needs both a normal exit and the End event, so a process that exits with status 0
    // but without End is Unexpected.
    if (killedForNoAnswer)
        phase_ = StationPhase::Unanswered;
    else if (!error_.isEmpty())
        phase_ = StationPhase::CannotStart;
    else if (normalExit && endSeen_)
        phase_ = StationPhase::Stopped;
    else
        phase_ = StationPhase::Unexpected;
    // A board cut off in its middle had no Board event, so it is counted here: with failed_ at 1,
    // a crash while writing makes it 2.
    if (boardInHand_ &&
        (phase_ == StationPhase::Unexpected || phase_ == StationPhase::Unanswered)) {
        boardInHand_ = false;
        boardLost_ = true;
        ++failed_;
    }
}

void StationState::FailedToStart(const QString& why) {
    error_ = why;
    phase_ = StationPhase::CannotStart;
}

// Outside Running the phase alone picks the text. While running, the first condition that holds
// wins: a lost port hides the prompt, and the prompt hides the request to take the board off.
QString StationState::Note() const {
    switch (phase_) {
        case StationPhase::NotStarted:
            return QString();  // the banner says so
        case StationPhase::Stopped:
            return QString::fromUtf8(kTextStopped);
        case StationPhase::Unexpected:
            return QString::fromUtf8(kTextStoppedUnexpectedly);
        case StationPhase::Unanswered:
            return QString::fromUtf8(kTextStopUnanswered);
        case StationPhase::CannotStart:
            return QString::fromUtf8(kTextCannotStart) +
                   (error_.isEmpty() ? QString() : QStringLiteral("：") + error_);
        case StationPhase::Stopping:
            return QString::fromUtf8(kTextStopping);
        case StationPhase::Running:
            break;
    }
    if (portLost_) return QString::fromUtf8(kTextPortLost);
    if (!prompt_.isEmpty()) return prompt_;
    if (waitingRemoval_) return QString::fromUtf8(kTextTakeBoardOff);
    // Reached when there is no prompt and either an Idle banner has cleared waitingRemoval_ or the
    // failure's Board event has not come yet.
    if (boardFailed_) return failure_;
    return message_;
}

}  // namespace velmora
