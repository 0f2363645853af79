#include "cli/CliFormSeam.h"

#include <mutex>

#include "write/PortOpenFailure.h"

namespace velmora {

void CliFormSeam::BannerShown(BannerState state, const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        if (shownBanner_ && shownBanner_->first == state && shownBanner_->second == text) return;
        shownBanner_ = std::make_pair(state, text);
    }
    BannerChanged(state, text);
}

void CliFormSeam::ProgressShown(int position, int maximum) {
    // A new range and the bar going back show position 0: only steps are told.
    if (position > 0) ProgressStepped(position, maximum);
}

void CliFormSeam::CountShown(int count) {
    Counted(count);
}

void CliFormSeam::BoardEnded(const BoardEnd& end) {
    {
        std::lock_guard lock(mutex_);
        ++(FactsOf(end.outcome).written ? boardsWritten_ : boardsFailed_);
        lastOutcome_ = end.outcome;
    }
    BoardFinished(end);
}

void CliFormSeam::PortOpened(const PortOpenFailure* failure) {
    std::lock_guard lock(mutex_);
    portFailure_ = failure != nullptr ? failure->Text() : std::string();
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
