// One line of a station's event stream: velmora-cli --events prints one JSON
// object a line. Only the fields the gang window acts on are taken; fields
// and events it does not know are passed over.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "write/FormSeam.h"

namespace velmora {

enum class StationEventType {
    Banner,          // kind, text
    Progress,        // n, max
    Written,         // count: the station's written-counter
    Board,           // a board's end: result, written, durationMs
    Prompt,          // text: the failure prompt
    Message,         // text: any other message box
    WaitingRemoval,  // a failed board must be taken off before the next
    PortLost,
    PortBack,
    Error,  // text: the station cannot start
    End,    // written, failed: the run has ended
    Other,  // an event this window does not act on
};

struct StationEvent {
    StationEventType type = StationEventType::Other;
    qint64 tMs = 0;
    QString port;
    BannerState kind = BannerState::Idle;
    QString text;
    int n = 0;
    int max = 0;
    int count = 0;
    int result = 0;
    bool written = false;
    std::optional<qint64> durationMs;
    int failed = 0;
};

// The event of one output line (its line end may be there). Nothing when the
// line is not a JSON object with a known "event" name and the fields that
// event needs.
std::optional<StationEvent> ParseStationEvent(const QByteArray& line);

}  // namespace velmora
