/*
 * Writes station events to one stream under a lock; a failed start takes the same path as an error
 * event.
 */
#include "cli/EventFormSeam.h"

#include <utility>

#include "text/Tr.h"

namespace velmora {

EventFormSeam::EventFormSeam(std::string portName, std::FILE* out)
    : CliFormSeam(portName), port_(std::move(portName)), out_(out) {}

void EventFormSeam::Emit(const gang::StationEvent& event) {
    const std::string line = gang::WriteEvent(event);
    std::lock_guard lock(emitMutex_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

// Reports even what the operator was already told; with an empty cause the text becomes, say,
// "COM5 cannot be opened".
void EventFormSeam::CannotStart(const std::string& cause, bool /*told*/) {
    gang::StationEvent event = Event(gang::EventKind::kError);
    event.text = cause.empty() ? port_ + " cannot be opened" : text::ShownText(cause);
    Emit(event);
}

}  // namespace velmora
