/*
 * Follows the output of one station line by line, updating a tally the caller owns and returning
 * what to print for each line. The public function wraps the real work in a catch, so a field of
 * an unexpected type ends in the line being shown as it came. Lines must be fed in the order they
 * were received, because the board in hand is opened by one event and closed by a later one.
 */
#include "gang/StationEvents.h"

#include <nlohmann/json.hpp>

#include "write/OneLine.h"

namespace velmora::gang {

namespace {

using Json = nlohmann::json;

// A missing or unknown kind falls to "status", the label idle has too.
std::string BannerLabel(const std::string& kind) {
    if (kind == "writing") return "writing";
    if (kind == "succeeded") return "success";
    if (kind == "failed") return "failure";
    return "status";
}

// A missing text becomes an empty string, but one of another type throws and is handled in
// TakeStationEvent.
std::string Text(const Json& event) {
    return OneLine(event.value("text", std::string()));
}

EventLine TakeEventObject(const std::string& line, StationTally& tally) {
    // Ordinary output that is not JSON ends here as a discarded value and is passed on untouched,
    // without changing the tally.
    const Json event = Json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_object() || !event.contains("event"))
        return {line, false};
    const std::string name = event.value("event", std::string());
    if (name == "banner") {
        tally.started = true;
        // Only a writing banner opens a board. The succeeded and failed banners leave the flag
        // alone, since the board event closes it.
        if (event.value("kind", std::string()) == "writing") tally.boardInHand = true;
        return {BannerLabel(event.value("kind", std::string())) + ": " + Text(event), false};
    }
    if (name == "progress")
        return {"progress: " + std::to_string(event.value("n", 0)) + "/" +
                    std::to_string(event.value("max", 0)),
                false};
    if (name == "written") return {"written: " + std::to_string(event.value("count", 0)), false};
    if (name == "board") {
        // Both fields are read before the tally is touched, so a wrong type in either throws with
        // the counters unchanged. Afterwards exactly one counter goes up: from 4 written and 1
        // failed, a failed board gives 4 and 2.
        const bool written = event.value("written", false);
        const int result = event.value("result", 0);
        (written ? tally.written : tally.failed) += 1;
        tally.boardInHand = false;
        tally.lastResult = result;
        tally.lastWritten = written;
        const std::string ms = std::to_string(event.value("duration_ms", 0)) + " ms";
        return {written ? "board: written in " + ms
                        : "board: failed (" + std::to_string(result) + ") after " + ms,
                false};
    }
    if (name == "prompt") return {"prompt: " + Text(event), true};
    if (name == "message") return {"message: " + Text(event), true};
    if (name == "notice") return {"notice: " + Text(event), true};
    if (name == "waiting_removal")
        return {"removal: waiting for the failed board to be taken away", false};
    if (name == "stopping") return {"stopping after the board in hand", false};
    if (name == "error") {
        // The tally keeps the text as received; only the printed line goes through OneLine.
        tally.error = event.value("text", std::string());
        return {"error: " + Text(event), true};
    }
    if (name == "end") {
        tally.ended = true;
        tally.boardInHand = false;  // a station ends after the board in hand
        return {"boards written: " + std::to_string(event.value("written", 0)) +
                    ", failed: " + std::to_string(event.value("failed", 0)),
                false};
    }
    // port_lost and port_back come with a notice that says the same.
    return {};
}

}  // namespace

// A line that cannot be read as expected is still shown, to standard output, so a supervisor's
// reading loop goes on with the next one.
EventLine TakeStationEvent(const std::string& line, StationTally& tally) {
    try {
        return TakeEventObject(line, tally);
    } catch (const nlohmann::json::exception&) {
        return {line, false};  // a field of an unexpected type
    }
}

}  // namespace velmora::gang
