#include "cli/ConsoleFormSeam.h"

#include <mutex>

#include "write/OneLine.h"
#include "write/StatusPanel.h"

namespace velmora {

namespace {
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

void ConsoleFormSeam::BannerChanged(BannerState state, const std::string& text) {
    Line(out_, BannerLabel(state), text);
}

void ConsoleFormSeam::ProgressStepped(int position, int maximum) {
    Line(out_, "progress", std::to_string(position) + "/" + std::to_string(maximum));
}

void ConsoleFormSeam::Counted(int count) {
    Line(out_, "written", std::to_string(count));
}

void ConsoleFormSeam::MessageBox(BoxKind, const std::string& text) {
    Line(err_, "message", text);
}

void ConsoleFormSeam::ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) {
    Line(err_, "prompt", FailurePromptText(protocol, portNumber, automaticRun));
}

void ConsoleFormSeam::Notice(const std::string& text) {
    Line(err_, "notice", text);
}

void ConsoleFormSeam::AwaitingRemoval() {
    Line(out_, "removal", "waiting for the failed board to be taken away");
}

void ConsoleFormSeam::Stopping() {
    std::fprintf(out_, "stopping after the board in hand\n");
    std::fflush(out_);
}

void ConsoleFormSeam::SingleResult(std::optional<BoardOutcome> outcome) {
    if (!outcome)
        std::fprintf(out_, "result: refused\n");
    else if (const OutcomeFacts& facts = FactsOf(*outcome); facts.written)
        std::fprintf(out_, "result: written\n");
    else
        std::fprintf(out_, "result: failed (%d)\n", facts.code);
    std::fflush(out_);
}

void ConsoleFormSeam::RunEnd() {
    std::fprintf(out_, "boards written: %d, failed: %d\n", BoardsWritten(), BoardsFailed());
    std::fflush(out_);
}

// After the message boxes, the cause they do not tell.
void ConsoleFormSeam::CannotStart(const std::string& cause, bool told) {
    if (told || cause.empty()) return;
    std::fprintf(err_, "velmora-cli: %s\n", cause.c_str());
    std::fflush(err_);
}

}  // namespace velmora
