#include "cli/EventFormSeam.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "platform/Clock.h"
#include "records/BoardRecord.h"
#include "records/RecordTime.h"
#include "settings/LeadingInt.h"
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

void EventFormSeam::StepProgress() {
    MemoryFormSeam::StepProgress();
    const int n = ProgressPosition();
    const int max = ProgressMaximum();
    Emit("progress", [&](Json& o) {
        o["n"] = n;
        o["max"] = max;
    });
}

void EventFormSeam::SetText(ControlId id, const std::string& text) {
    MemoryFormSeam::SetText(id, text);
    if (id != kCounter) return;
    const int count = LeadingInt(text);
    Emit("written", [&](Json& o) { o["count"] = count; });
}

void EventFormSeam::MessageBox(BoxKind, const std::string& text) {
    {
        std::lock_guard lock(emitMutex_);
        lastMessage_ = text;
    }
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

void EventFormSeam::SingleResult(bool written, int code) {
    Emit("end", [&](Json& o) {
        o["written"] = written ? 1 : 0;
        o["failed"] = written ? 0 : 1;
        o["result"] = code;
    });
}

void EventFormSeam::RunEnd(int written, int failed) {
    Emit("end", [&](Json& o) {
        o["written"] = written;
        o["failed"] = failed;
    });
}

void EventFormSeam::CannotStart(const std::string& cause) {
    std::string text = cause;
    if (text.empty()) {
        std::lock_guard lock(emitMutex_);
        text = lastMessage_;
    }
    if (text.empty()) text = port_ + " cannot be opened";
    Emit("error", [&](Json& o) { o["text"] = text; });
}

void EventFormSeam::BoardEnded(const records::BoardRecord& row) {
    Emit("board", [&](Json& o) {
        o["result"] = row.result;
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
