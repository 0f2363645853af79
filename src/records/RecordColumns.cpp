#include "records/RecordColumns.h"

#include <array>

namespace velmora::records {

namespace {

using enum ColumnKind;

constexpr std::array kColumns{
    Column{"uid", Text, false},
    Column{"written_at", Timestamp, false},
    Column{"station", Text, false},
    Column{"program", Text, false},
    Column{"version", Text, false},
    Column{"protocol", Text, false},
    Column{"com_name", Text, false},
    Column{"device_path", Text, false},
    Column{"baud", Integer, false},
    Column{"address", Integer, false},
    Column{"board_type", Integer, true},
    Column{"hart_unique_address", Text, true},
    Column{"hart_revision", Integer, true},
    Column{"logo_path", Text, true},
    Column{"logo_sha256", Text, true},
    Column{"display_switch", Integer, false},
    Column{"result", Integer, false},
    Column{"banner", Text, false},
    Column{"written", Boolean, false},
    Column{"counted", Boolean, false},
    Column{"duration_ms", Integer, false},
    // Added after the first release: a table made before gets it, empty for
    // the rows it already holds. Later columns must be nullable too.
    Column{"reply_end", Text, true},
    // The production job the board was written for, when one was open: its
    // name and its checksum.
    Column{"job_name", Text, true},
    Column{"job_sha256", Text, true},
};

FieldValue Optional(const std::optional<int>& value) {
    if (!value) return std::monostate{};
    return static_cast<std::int64_t>(*value);
}

FieldValue Optional(const std::optional<std::string>& value) {
    if (!value) return std::monostate{};
    return *value;
}

}  // namespace

std::span<const Column> RecordColumns() {
    return kColumns;
}

std::vector<FieldValue> RecordFields(const BoardRecord& r) {
    std::vector<FieldValue> fields{
        r.uid,
        r.writtenAt,
        r.origin.station,
        r.origin.program,
        r.origin.version,
        r.protocol,
        r.comName,
        r.devicePath,
        std::int64_t{r.baud},
        std::int64_t{r.address},
        Optional(r.boardType),
        Optional(r.hartUniqueAddress),
        Optional(r.hartRevision),
        Optional(r.logoPath),
        Optional(r.logoSha256),
        std::int64_t{r.displaySwitch},
        std::int64_t{r.result},
        r.banner,
        std::int64_t{r.written ? 1 : 0},
        std::int64_t{r.counted ? 1 : 0},
        r.durationMs,
        Optional(r.replyEnd),
        Optional(r.jobName),
        Optional(r.jobSha256),
    };
    return fields;
}

std::string ColumnNameList() {
    std::string list;
    for (const Column& c : kColumns) {
        if (!list.empty()) list += ", ";
        list += c.name;
    }
    return list;
}

}  // namespace velmora::records
