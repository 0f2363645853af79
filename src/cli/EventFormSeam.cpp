#include "cli/EventFormSeam.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "platform/Clock.h"
#include "records/BoardRecord.h"
#include "records/RecordTime.h"
#include "write/StatusPanel.h"

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

const char* BannerKind(BannerState state) {
    switch (state) {
        case BannerState::Idle:
            return "idle";
        case BannerState::Writing:
            return "writing";
        case BannerState::Succeeded:
            return "succeeded";
        case BannerState::Failed:
            return "failed";
    }
    return "idle";
}

}  // namespace

EventFormSeam::EventFormSeam(std::string portName, std::FILE* out)
    : port_(std::move(portName)), out_(out), startNs_(platform::MonotonicNs()) {}

template <typename Fields>
void EventFormSeam::Emit(const char* event, Fields&& fields) {
    Json object;
    object["event"] = event;
    object["t_ms"] = (platform::MonotonicNs() - startNs_) / 1'000'000;
    object["time"] = records::UtcTimestamp(records::UtcNowMs());
    object["port"] = port_;
    fields(object);
    // Texts are UTF-8; a path with bytes that are not is passed on with
    // replacement characters rather than failing the line.
    const std::string line =
        object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(emitMutex_);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

void EventFormSeam::BannerChanged(BannerState state, const std::string& text) {
    Emit("banner", [&](Json& o) {
        o["kind"] = BannerKind(state);
        o["text"] = text;
    });
}

void EventFormSeam::ProgressStepped(int position, int maximum) {
    Emit("progress", [&](Json& o) {
        o["n"] = position;
        o["max"] = maximum;
    });
}

void EventFormSeam::Counted(int count) {
    Emit("written", [&](Json& o) { o["count"] = count; });
}

void EventFormSeam::MessageBox(BoxKind, const std::string& text) {
    Emit("message", [&](Json& o) { o["text"] = text; });
}

void EventFormSeam::ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) {
    const std::string text = FailurePromptText(protocol, portNumber, automaticRun);
    Emit("prompt", [&](Json& o) { o["text"] = text; });
}

void EventFormSeam::Notice(const std::string& text) {
    Emit("notice", [&](Json& o) { o["text"] = text; });
}

void EventFormSeam::PortPresence(bool present) {
    Emit(present ? "port_back" : "port_lost", [](Json&) {});
}

void EventFormSeam::AwaitingRemoval() {
    Emit("waiting_removal", [](Json&) {});
}

void EventFormSeam::Stopping() {
    Emit("stopping", [](Json&) {});
}

void EventFormSeam::SingleResult(std::optional<BoardOutcome> outcome) {
    const bool written = outcome && FactsOf(*outcome).written;
    Emit("end", [&](Json& o) {
        o["written"] = written ? 1 : 0;
        o["failed"] = written ? 0 : 1;
        if (outcome) o["result"] = FactsOf(*outcome).code;
    });
}

void EventFormSeam::RunEnd() {
    const int written = BoardsWritten();
    const int failed = BoardsFailed();
    Emit("end", [&](Json& o) {
        o["written"] = written;
        o["failed"] = failed;
    });
}

void EventFormSeam::CannotStart(const std::string& cause, bool /*told*/) {
    const std::string text = cause.empty() ? port_ + " cannot be opened" : cause;
    Emit("error", [&](Json& o) { o["text"] = text; });
}

void EventFormSeam::BoardFinished(const BoardEnd& end) {
    const records::BoardRecord& row = end.row;
    Emit("board", [&](Json& o) {
        o["result"] = row.result;
        o["outcome"] = std::string(FactsOf(end.outcome).name);
        o["written"] = row.written;
        o["counted"] = row.counted;
        o["duration_ms"] = row.durationMs;
        o["protocol"] = row.protocol;
        if (row.boardType) o["board_type"] = *row.boardType;
        if (row.hartUniqueAddress) o["unique_address"] = *row.hartUniqueAddress;
        if (row.hartRevision) o["revision"] = *row.hartRevision;
    });
}

}  // namespace velmora
