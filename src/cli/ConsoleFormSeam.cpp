/*
 * Turns each station event into at most one line of plain text and writes it to the output or the
 * error stream, as the event's line asks.
 */
#include "cli/ConsoleFormSeam.h"
#include "text/Tr.h"

namespace velmora {

ConsoleFormSeam::ConsoleFormSeam(std::string portName, std::FILE* out, std::FILE* err)
    : CliFormSeam(std::move(portName)), out_(out), err_(err) {}

void ConsoleFormSeam::Emit(const gang::StationEvent& event) {
    if (event.kind == gang::EventKind::kBoard) return;
    const gang::HumanLine line = gang::HumanLineOf(event);
    if (line.text.empty()) return;
    std::FILE* stream = line.toErrors ? err_ : out_;
    // Both streams share this mutex, so an error line and an output line from two threads never
    // mix.
    std::lock_guard lock(printMutex_);
    std::fprintf(stream, "%s\n", line.text.c_str());
    std::fflush(stream);
}

// After the message boxes, the cause they do not tell.
void ConsoleFormSeam::CannotStart(const std::string& cause, bool told) {
    if (told || cause.empty()) return;
    std::lock_guard lock(printMutex_);
    std::fprintf(err_, "velmora-cli: %s\n", text::ShownText(cause).c_str());
    std::fflush(err_);
}

}  // namespace velmora
