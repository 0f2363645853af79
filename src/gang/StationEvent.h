// The station protocol: what a station (velmora-cli --events) tells its
// supervisor, one JSON object a line, and the one writer, parser and human
// rendering of it that velmora-cli, the gang supervisor and the gang window
// share.
//
// Every object has "event", "t_ms" (monotonic milliseconds since the start of
// its process), "time" (when it was written, UTC with milliseconds) and, but
// for gang_end, "port" ("COM4"). The events and their fields:
//   banner           kind (idle|writing|succeeded|failed), text
//   progress         n, max
//   counter          count: the counter of boards written shows count
//   board            a board's end: result, outcome, written, counted,
//                    duration_ms, protocol, board_type | unique_address and
//                    revision where known; lost (the supervisor's, for a board
//                    its station ended in the middle of)
//   prompt, message, notice, error   text
//   waiting_removal, port_lost, port_back, stopping
//   end              boards_written, boards_failed (and result, outcome after a
//                    single write): the last line of a run that ended normally
//   station_lost     text, exit_status (the supervisor's)
//   gang_end         boards_written, boards_failed, stations (the supervisor's)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "write/FormSeam.h"

namespace velmora::gang {

enum class EventKind {
    kBanner,
    kProgress,
    kCounter,
    kBoard,
    kPrompt,
    kMessage,
    kNotice,
    kWaitingRemoval,
    kPortLost,
    kPortBack,
    kStopping,
    kError,
    kEnd,
    kStationLost,
    kGangEnd,
    kOther,  // an event this program does not know: passed over
};

std::string_view EventName(EventKind kind);

// A board's end, as the board event carries it.
struct BoardReport {
    int result = 0;       // the result code
    std::string outcome;  // its stable name ("written", "not_supported", ...)
    bool written = false;
    bool counted = false;
    std::int64_t durationMs = 0;
    std::string protocol;  // "MODBUS" or "HART"
    std::optional<int> boardType;
    std::optional<std::string> uniqueAddress;
    std::optional<int> revision;
    bool lost = false;  // ended in its station's middle, told by the supervisor
};

struct StationEvent {
    EventKind kind = EventKind::kOther;
    std::int64_t tMs = 0;
    std::string time;
    std::string port;                        // empty: about no one station (gang_end)
    BannerState banner = BannerState::Idle;  // kBanner
    std::string text;  // kBanner, kPrompt, kMessage, kNotice, kError, kStationLost
    int n = 0;         // kProgress
    int max = 0;
    int count = 0;      // kCounter
    BoardReport board;  // kBoard
    // kEnd, kGangEnd: the boards ended written and failed.
    int boardsWritten = 0;
    int boardsFailed = 0;
    // kEnd of a single write: its board's result code and outcome.
    std::optional<int> result;
    std::string outcome;
    int exitStatus = 0;  // kStationLost
    int stations = 0;    // kGangEnd
};

// An event of kind about port (empty: none), stamped now: its t_ms counted
// from startNs (platform::MonotonicNs at the start of the process), its time
// from the calendar clock.
StationEvent StampedEvent(EventKind kind, std::string port, std::int64_t startNs);

// The event as its line, with the line end. Texts are UTF-8; bytes that are
// not (a path) become replacement characters rather than failing the line.
std::string WriteEvent(const StationEvent& event);

// The event of one line (its line end may be there). Nothing when the line is
// no JSON object with an "event" name, or lacks a field its event needs; an
// event of an unknown name is kOther.
std::optional<StationEvent> ParseEvent(std::string_view line);

// What a person reads of an event: "progress: 3/13", "success: ...".
struct HumanLine {
    std::string text;       // empty: nothing to print (the notice says it)
    bool toErrors = false;  // standard error rather than output
};
HumanLine HumanLineOf(const StationEvent& event);

}  // namespace velmora::gang
