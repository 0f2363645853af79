/*
 * Turns a station event into one line of JSON, reads such a line back, and phrases the event for a
 * person. A producer stamps an event, fills in the fields its kind uses and passes it to the
 * writer; a reader gets the same struct from the parser and can hand it to the human rendering.
 * Writer and parser share the two name tables below, so the spelling of a kind or banner state has
 * one source. Parsing is strict only where a default would be mistaken for real news; elsewhere a
 * missing field falls back to zero or empty. Nothing here keeps state between calls.
 */
#include "gang/StationEvent.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "platform/Clock.h"
#include "records/RecordTime.h"
#include "write/OneLine.h"

namespace velmora::gang {

namespace {

using Json = nlohmann::ordered_json;

// Read in both directions, kind to name and name to kind. kOther has no row on purpose: it is what
// remains when a lookup finds nothing. A new kind needs a row and a larger array size, or it is
// written as "other" and comes back as kOther.
constexpr std::array<std::pair<EventKind, std::string_view>, 15> kNames = {{
    {EventKind::kBanner, "banner"},
    {EventKind::kProgress, "progress"},
    {EventKind::kCounter, "counter"},
    {EventKind::kBoard, "board"},
    {EventKind::kPrompt, "prompt"},
    {EventKind::kMessage, "message"},
    {EventKind::kNotice, "notice"},
    {EventKind::kWaitingRemoval, "waiting_removal"},
    {EventKind::kPortLost, "port_lost"},
    {EventKind::kPortBack, "port_back"},
    {EventKind::kStopping, "stopping"},
    {EventKind::kError, "error"},
    {EventKind::kEnd, "end"},
    {EventKind::kStationLost, "station_lost"},
    {EventKind::kGangEnd, "gang_end"},
}};

// The wire names of the banner states. They differ from the words a person reads: Succeeded
// travels as "succeeded" but is shown as "success".
constexpr std::array<std::pair<BannerState, std::string_view>, 4> kBannerKinds = {{
    {BannerState::Idle, "idle"},
    {BannerState::Writing, "writing"},
    {BannerState::Succeeded, "succeeded"},
    {BannerState::Failed, "failed"},
}};

// The human line's label of a banner.
std::string_view BannerLabel(BannerState state) {
    // No default label, so a compiler that warns about unhandled enumerators can point here when a
    // state is added. Idle leaves the switch and gets the neutral label after it.
    switch (state) {
        case BannerState::Writing:
            return "writing";
        case BannerState::Succeeded:
            return "success";
        case BannerState::Failed:
            return "failure";
        case BannerState::Idle:
            break;
    }
    return "status";
}

// Decides which kinds carry "text" when written. Such a kind gets the field even if the text is
// empty, while for the others a text left in the struct is not sent.
bool HasText(EventKind kind) {
    return kind == EventKind::kBanner || kind == EventKind::kPrompt ||
           kind == EventKind::kMessage || kind == EventKind::kNotice || kind == EventKind::kError ||
           kind == EventKind::kStationLost;
}

// A whole number of the object, or nothing when it is missing or no whole number.
std::optional<std::int64_t> Whole(const Json& object, const char* name) {
    // A fraction such as 3.0 counts as no whole number, since the JSON type is checked and not the
    // value.
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// Missing and zero look alike to the caller. Where that difference matters, the parser calls Whole
// itself.
int Int(const Json& object, const char* name) {
    return static_cast<int>(Whole(object, name).value_or(0));
}

// A field of another type gives the same empty string as a missing one, so reading it cannot
// throw.
std::string Text(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The final return is reached for kOther. Because "other" is not in the table, parsing that name
// gives kOther again.
std::string_view EventName(EventKind kind) {
    for (const auto& [known, name] : kNames)
        if (known == kind) return name;
    return "other";
}

StationEvent StampedEvent(EventKind kind, std::string port, std::int64_t startNs) {
    StationEvent event;
    event.kind = kind;
    // Integer division drops the part below a millisecond: 2,500,000 ns after the start gives 2.
    // The monotonic clock keeps this difference unaffected by changes to the calendar clock, which
    // is read separately for the time text.
    event.tMs = (platform::MonotonicNs() - startNs) / 1'000'000;
    event.time = records::UtcTimestamp(records::UtcNowMs());
    event.port = std::move(port);
    return event;
}

std::string WriteEvent(const StationEvent& e) {
    // The ordered JSON type keeps insertion order, so each line begins with "event", "t_ms" and
    // "time", whatever the kind adds after them.
    Json o;
    o["event"] = EventName(e.kind);
    o["t_ms"] = e.tMs;
    o["time"] = e.time;
    if (!e.port.empty()) o["port"] = e.port;
    switch (e.kind) {
        case EventKind::kBanner:
            for (const auto& [state, name] : kBannerKinds)
                if (state == e.banner) o["kind"] = name;
            break;
        case EventKind::kProgress:
            o["n"] = e.n;
            o["max"] = e.max;
            break;
        case EventKind::kCounter:
            o["count"] = e.count;
            break;
        case EventKind::kBoard: {
            const BoardReport& b = e.board;
            o["result"] = b.result;
            o["outcome"] = b.outcome;
            o["written"] = b.written;
            o["counted"] = b.counted;
            o["duration_ms"] = b.durationMs;
            o["protocol"] = b.protocol;
            // Optional fields are left out rather than sent as null or zero, so the reader can
            // tell an unknown board type from type 0. In the same way "lost" appears only when
            // true, and its absence reads as false.
            if (b.boardType) o["board_type"] = *b.boardType;
            if (b.uniqueAddress) o["unique_address"] = *b.uniqueAddress;
            if (b.revision) o["revision"] = *b.revision;
            if (b.lost) o["lost"] = true;
            break;
        }
        case EventKind::kEnd:
        case EventKind::kGangEnd:
            o["boards_written"] = e.boardsWritten;
            o["boards_failed"] = e.boardsFailed;
            // Present only for a single write. Their presence or absence is what HumanLineOf later
            // uses to choose between a board's outcome and a run's counts.
            if (e.result) o["result"] = *e.result;
            if (!e.outcome.empty()) o["outcome"] = e.outcome;
            if (e.kind == EventKind::kGangEnd) o["stations"] = e.stations;
            break;
        case EventKind::kStationLost:
            o["exit_status"] = e.exitStatus;
            break;
        default:
            break;
    }
    if (HasText(e.kind)) o["text"] = e.text;
    // Indent -1 prints the object without line breaks, and JSON escapes a line break inside a
    // string, so the newline added here is the only one. That is what lets a reader split the
    // stream at line ends.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<StationEvent> ParseEvent(std::string_view line) {
    // With exceptions turned off, bad input gives a discarded value instead of a throw. A line end
    // left on the input is plain whitespace to JSON.
    const Json o = Json::parse(line, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return std::nullopt;
    const std::string name = Text(o, "event");
    if (name.empty()) return std::nullopt;
    // The kind starts as kOther, so a name that matches no row needs no further handling: the
    // common fields are still filled and the switch passes it over.
    StationEvent e;
    for (const auto& [kind, known] : kNames)
        if (name == known) e.kind = kind;
    e.tMs = Whole(o, "t_ms").value_or(0);
    e.time = Text(o, "time");
    e.port = Text(o, "port");
    e.text = Text(o, "text");
    switch (e.kind) {
        case EventKind::kBanner: {
            const std::string kind = Text(o, "kind");
            bool known = false;
            for (const auto& [state, bannerName] : kBannerKinds) {
                if (kind != bannerName) continue;
                e.banner = state;
                known = true;
            }
            // An unknown state drops the whole line. Keeping the default would report Idle, which
            // StationState takes to mean that the fixture was found empty.
            if (!known) return std::nullopt;
            break;
        }
        case EventKind::kProgress:
            e.n = Int(o, "n");
            e.max = Int(o, "max");
            break;
        case EventKind::kCounter:
            e.count = Int(o, "count");
            break;
        case EventKind::kBoard: {
            const auto written = o.find("written");
            // Required, because a default of false would make StationState count a failed board
            // that nobody reported.
            if (written == o.end() || !written->is_boolean()) return std::nullopt;
            BoardReport& b = e.board;
            b.written = written->get<bool>();
            b.result = Int(o, "result");
            b.outcome = Text(o, "outcome");
            b.counted = o.value("counted", false);
            b.durationMs = Whole(o, "duration_ms").value_or(0);
            b.protocol = Text(o, "protocol");
            // Whole is used directly so that a missing number leaves the optional unset instead of
            // turning into 0.
            if (const auto type = Whole(o, "board_type")) b.boardType = static_cast<int>(*type);
            if (o.contains("unique_address")) b.uniqueAddress = Text(o, "unique_address");
            if (const auto revision = Whole(o, "revision"))
                b.revision = static_cast<int>(*revision);
            b.lost = o.value("lost", false);
            break;
        }
        case EventKind::kEnd:
        case EventKind::kGangEnd:
            e.boardsWritten = Int(o, "boards_written");
            e.boardsFailed = Int(o, "boards_failed");
            if (const auto result = Whole(o, "result")) e.result = static_cast<int>(*result);
            e.outcome = Text(o, "outcome");
            e.stations = Int(o, "stations");
            break;
        case EventKind::kStationLost:
            e.exitStatus = Int(o, "exit_status");
            break;
        default:
            break;
    }
    return e;
}

// The second member of each result picks the stream: texts addressed to the operator go to
// standard error, while state and progress go to standard output. Free text passes through OneLine
// first, as the result is meant to be one printed line.
HumanLine HumanLineOf(const StationEvent& e) {
    switch (e.kind) {
        case EventKind::kBanner:
            return {std::string(BannerLabel(e.banner)) + ": " + OneLine(e.text), false};
        case EventKind::kProgress:
            return {"progress: " + std::to_string(e.n) + "/" + std::to_string(e.max), false};
        case EventKind::kCounter:
            return {"written: " + std::to_string(e.count), false};
        case EventKind::kBoard: {
            const std::string ms = std::to_string(e.board.durationMs) + " ms";
            if (e.board.written) return {"board: written in " + ms, false};
            // For result 7 after 1200 ms this gives "board: failed (7) after 1200 ms"; with lost
            // set, the same numbers follow "lost in the middle".
            const std::string code = "(" + std::to_string(e.board.result) + ")";
            return {e.board.lost ? "board: lost in the middle " + code + " after " + ms
                                 : "board: failed " + code + " after " + ms,
                    false};
        }
        case EventKind::kPrompt:
            return {"prompt: " + OneLine(e.text), true};
        case EventKind::kMessage:
            return {"message: " + OneLine(e.text), true};
        case EventKind::kNotice:
            return {"notice: " + OneLine(e.text), true};
        case EventKind::kWaitingRemoval:
            return {"removal: waiting for the failed board to be taken away", false};
        case EventKind::kStopping:
            return {"stopping after the board in hand", false};
        case EventKind::kError:
            return {"error: " + OneLine(e.text), true};
        case EventKind::kEnd:
            // A single write ends with its board's outcome, a run with its counts.
            if (e.outcome.empty())
                return {"boards written: " + std::to_string(e.boardsWritten) +
                            ", failed: " + std::to_string(e.boardsFailed),
                        false};
            // Three endings are told apart. No outcome prints the counts, such as "boards written:
            // 12, failed: 1"; an outcome without a code prints its name; an outcome with code 5
            // and no board written prints "result: failed (5)".
            if (!e.result) return {"result: " + e.outcome, false};
            return {e.boardsWritten > 0 ? "result: written"
                                        : "result: failed (" + std::to_string(*e.result) + ")",
                    false};
        case EventKind::kStationLost:
            return {"station " + e.text, true};
        case EventKind::kPortLost:  // the notice beside it says so
        case EventKind::kPortBack:
        case EventKind::kGangEnd:  // the supervisor prints its table
        case EventKind::kOther:
            break;
    }
    return {};
}

}  // namespace velmora::gang
