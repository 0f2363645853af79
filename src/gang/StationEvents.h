// What a supervisor makes of one station's event stream: the counters kept
// from its board events (each board counted once, at its end), and the human
// line for an event.
#pragma once

#include <optional>
#include <string>

namespace velmora::gang {

struct StationTally {
    int written = 0;
    int failed = 0;
    std::optional<int> lastResult;  // of the last board: 0 written, else its code
    bool lastWritten = false;
    bool ended = false;    // its "end" event has come
    bool started = false;  // its port was opened (a banner came)
    // A board is being written: its writing banner came, its end not yet.
    bool boardInHand = false;
    std::string error;  // its "error" event's text
};

struct EventLine {
    std::string text;       // without the COM prefix; empty: nothing to print
    bool toErrors = false;  // standard error rather than output
};

// Takes one line of a station's output into tally. The line for a person, if
// the event has one; a line that is not an event object is shown as it is.
EventLine TakeStationEvent(const std::string& line, StationTally& tally);

}  // namespace velmora::gang
