#include "cli/ConsoleFormSeam.h"

#include <mutex>

#include "write/StatusPanel.h"

namespace velmora {

namespace {
// Message texts may hold line breaks; each message is printed as one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

const char* BannerLabel(BannerState state) {
    switch (state) {
        case BannerState::Idle:
            return "status";
        case BannerState::Writing:
            return "writing";
        case BannerState::Succeeded:
            return "success";
        case BannerState::Failed:
            return "failure";
    }
    return "status";
}
}  // namespace

ConsoleFormSeam::ConsoleFormSeam(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

void ConsoleFormSeam::Line(std::FILE* stream, const std::string& label, const std::string& text) {
    std::fprintf(stream, "%s: %s\n", label.c_str(), OneLine(text).c_str());
    std::fflush(stream);
}

void ConsoleFormSeam::ShowBanner(BannerState state, const std::string& text) {
    MemoryFormSeam::ShowBanner(state, text);
    {
        std::lock_guard lock(mutex_);
        if (state == BannerState::Failed) ++failedBanners_;
        // The automatic loop shows the grey banner again after every empty
        // probe: print only what the operator would see change.
        if (printedBanner_ && printedBanner_->first == state && printedBanner_->second == text)
            return;
        printedBanner_ = std::make_pair(state, text);
    }
    Line(out_, BannerLabel(state), text);
}

void ConsoleFormSeam::StepProgress() {
    MemoryFormSeam::StepProgress();
    Line(out_, "progress",
         std::to_string(ProgressPosition()) + "/" + std::to_string(ProgressMaximum()));
}

void ConsoleFormSeam::SetText(ControlId id, const std::string& text) {
    MemoryFormSeam::SetText(id, text);
    if (id == kCounter) Line(out_, "written", text);
}

void ConsoleFormSeam::MessageBox(BoxKind, const std::string& text) {
    Line(err_, "message", text);
}

void ConsoleFormSeam::ShowFailurePrompt(int protocol, int portNumber) {
    Line(err_, "prompt", FailurePromptText(protocol, portNumber));
}

void ConsoleFormSeam::Notice(const std::string& text) {
    Line(err_, "notice", text);
}

int ConsoleFormSeam::FailedBanners() const {
    std::lock_guard lock(mutex_);
    return failedBanners_;
}

}  // namespace velmora
