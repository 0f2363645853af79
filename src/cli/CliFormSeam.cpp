#include "cli/CliFormSeam.h"

#include <mutex>

#include "write/PortOpenFailure.h"

namespace velmora {

void CliFormSeam::ShowBanner(BannerState state, const std::string& text) {
    MemoryFormSeam::ShowBanner(state, text);
    {
        std::lock_guard lock(mutex_);
        if (state == BannerState::Failed) ++failedBanners_;
        if (shownBanner_ && shownBanner_->first == state && shownBanner_->second == text) return;
        shownBanner_ = std::make_pair(state, text);
    }
    BannerChanged(state, text);
}

void CliFormSeam::PortOpenResult(const PortOpenFailure* failure) {
    std::lock_guard lock(mutex_);
    portFailure_ = failure != nullptr ? failure->Text() : std::string();
}

std::string CliFormSeam::PortFailure() const {
    std::lock_guard lock(mutex_);
    return portFailure_;
}

int CliFormSeam::FailedBanners() const {
    std::lock_guard lock(mutex_);
    return failedBanners_;
}

}  // namespace velmora
