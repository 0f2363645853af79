// Which rows a listing of the record shows.
#pragma once

#include <optional>
#include <string>

namespace velmora::records {

struct RecordFilter {
    // Times as the record writes them (UTC, "2026-12-15T08:30:00.000Z") or any
    // prefix of that form ("2026-12-15", "2026-12-15T08"). since: from that
    // moment on; until: up to and including every time that begins with it,
    // so that a day as until takes in the whole day.
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::string> station;
    std::optional<bool> written;  // true: only boards written; false: only those that failed
    std::optional<int> result;    // only this WriteResult code
    std::optional<std::string> jobSha256;  // only boards of the job with this checksum
    // Only the newest rows that pass the rest, this many (still listed
    // oldest first). Listings only; a summary takes every row.
    std::optional<int> last;
};

// True when text can stand as since or until: digits, '-', 'T', ':', '.', 'Z'
// in the record's order, at least a year.
bool IsRecordTime(const std::string& text);

// A time of the record's form that ends with a whole field ("2026",
// "2026-12", "2026-12-15", "2026-12-15T08", ... to the millisecond) names a
// span: its first moment, as a full time, and its length as PostgreSQL writes
// an interval ("1 day"). Nothing for a time cut inside a field ("2026-1").
struct RecordSpan {
    std::string first;
    std::string length;
};
std::optional<RecordSpan> SpanOfRecordTime(const std::string& text);

// How a summary groups the boards of a day: by station (the bench PC), or by
// station and COM port (each fixture of a gang).
enum class SummaryGroups { ByStation, ByPort, ByJob };

// One day of one station (and one port): boards written and failed.
struct DaySummary {
    std::string day;  // "YYYY-MM-DD", UTC
    std::string station;
    std::string port;  // "COM3"; empty unless grouped by port
    // Grouped by job: its name and checksum, both empty for boards written
    // without a job.
    std::string jobName;
    std::string jobSha256;
    long long written = 0;
    long long failed = 0;
};

}  // namespace velmora::records
