/*
 * Turns one JSON line into a StationEvent. ParseStationEvent looks the event name up in a table,
 * reads the time, port and text whatever the type, then takes the further fields that type uses
 * through the small field readers. A broken line, an empty name, an unknown banner kind or a board
 * without a boolean written field gives nothing, while a missing number becomes 0.
 */
#include "gangview/StationEvent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <array>
#include <utility>

namespace velmora {

namespace {

constexpr std::array<std::pair<const char*, StationEventType>, 11> kEventNames = {{
    {"banner", StationEventType::Banner},
    {"progress", StationEventType::Progress},
    {"written", StationEventType::Written},
    {"board", StationEventType::Board},
    {"prompt", StationEventType::Prompt},
    {"message", StationEventType::Message},
    {"waiting_removal", StationEventType::WaitingRemoval},
    {"port_lost", StationEventType::PortLost},
    {"port_back", StationEventType::PortBack},
    {"error", StationEventType::Error},
    {"end", StationEventType::End},
}};

// The match is exact, so a missing kind, which arrives as an empty string, gives nothing and is
// not taken for Idle.
std::optional<BannerState> BannerKind(const QString& kind) {
    if (kind == u"idle") return BannerState::Idle;
    if (kind == u"writing") return BannerState::Writing;
    if (kind == u"succeeded") return BannerState::Succeeded;
    if (kind == u"failed") return BannerState::Failed;
    return std::nullopt;
}

// A whole number of the object; nothing when the field is missing or not one.
std::optional<qint64> WholeField(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    const auto whole = static_cast<qint64>(number);
    // The cast drops a fraction, so 12.5 becomes 12, differs from the number and gives nothing;
    // 12.0 comes back as 12.
    if (static_cast<double>(whole) != number) return std::nullopt;
    return whole;
}

// The caller cannot tell a missing, fractional or non-numeric field from a real 0.
int IntField(const QJsonObject& object, const char* name) {
    return static_cast<int>(WholeField(object, name).value_or(0));
}

}  // namespace

std::optional<StationEvent> ParseStationEvent(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QString name = object.value(QLatin1String("event")).toString();
    if (name.isEmpty()) return std::nullopt;

    StationEvent event;
    // A name that is not in the table leaves the type at Other, so the event is returned and not
    // refused.
    for (const auto& [known, type] : kEventNames)
        if (name == QLatin1String(known)) event.type = type;
    event.tMs = WholeField(object, "t_ms").value_or(0);
    event.port = object.value(QLatin1String("port")).toString();
    event.text = object.value(QLatin1String("text")).toString();
    switch (event.type) {
        case StationEventType::Banner: {
            const std::optional<BannerState> kind =
                BannerKind(object.value(QLatin1String("kind")).toString());
            if (!kind) return std::nullopt;
            event.kind = *kind;
            break;
        }
        case StationEventType::Progress:
            event.n = IntField(object, "n");
            event.max = IntField(object, "max");
            break;
        case StationEventType::Written:
            event.count = IntField(object, "count");
            break;
        case StationEventType::Board:
            // toBool gives false for a missing field, which would pass for a failed board, so the
            // type is checked first.
            if (!object.value(QLatin1String("written")).isBool()) return std::nullopt;
            event.written = object.value(QLatin1String("written")).toBool();
            event.result = IntField(object, "result");
            // Kept optional, so a board without a duration differs from one of 0 ms.
            event.durationMs = WholeField(object, "duration_ms");
            break;
        case StationEventType::End:
            event.count = IntField(object, "written");
            event.failed = IntField(object, "failed");
            break;
        default:
            break;
    }
    return event;
}

}  // namespace velmora
