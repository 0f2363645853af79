#include "records/RecordListing.h"

#include <cstddef>

#include "records/RecordColumns.h"
#include "records/Sha256.h"

namespace velmora::records {

namespace {

std::string FieldText(const FieldValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

std::size_t ColumnIndex(std::string_view name) {
    const auto columns = RecordColumns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (name == columns[i].name) return i;
    return columns.size();
}

// A field by column name; empty when it is NULL.
std::string Field(const StoredRow& row, std::string_view name) {
    const std::size_t i = ColumnIndex(name);
    return i < row.fields.size() ? FieldText(row.fields[i]) : std::string();
}

std::string TabLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields)
        line += (line.empty() ? "" : "\t") + f;
    return line + "\n";
}

}  // namespace

std::string RecordTable(const std::vector<StoredRow>& rows) {
    std::string text = TabLine({"time", "station", "protocol", "com", "board", "result", "outcome",
                                "counted", "ms", "banner"});
    for (const StoredRow& row : rows) {
        std::string board = Field(row, "board_type");
        if (board.empty()) board = Field(row, "hart_unique_address");
        if (board.empty()) board = "-";
        text += TabLine({Field(row, "written_at"), Field(row, "station"), Field(row, "protocol"),
                         Field(row, "com_name"), board, Field(row, "result"),
                         Field(row, "written") == "1" ? "written" : "failed",
                         Field(row, "counted") == "1" ? "yes" : "no", Field(row, "duration_ms"),
                         Field(row, "banner")});
    }
    return text;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::string RecordCsv(const std::vector<StoredRow>& rows) {
    std::vector<std::string> heading;
    for (const Column& c : RecordColumns())
        heading.emplace_back(c.name);
    std::string csv = "\xEF\xBB\xBF" + CsvLine(heading) + "\r\n";
    for (const StoredRow& row : rows) {
        std::vector<std::string> fields;
        for (const FieldValue& value : row.fields)
            fields.push_back(FieldText(value));
        csv += CsvLine(fields) + "\r\n";
    }
    return csv;
}

std::string SummaryTable(const std::vector<DaySummary>& days, SummaryGroups groups) {
    if (groups == SummaryGroups::ByJob) {
        std::string text = TabLine({"day", "station", "job", "code", "written", "failed"});
        for (const DaySummary& d : days)
            text += TabLine({d.day, d.station, d.jobSha256.empty() ? "-" : d.jobName,
                             d.jobSha256.empty() ? "-" : ShortCode(d.jobSha256),
                             std::to_string(d.written), std::to_string(d.failed)});
        return text;
    }
    if (groups == SummaryGroups::ByPort) {
        std::string text = TabLine({"day", "station", "port", "written", "failed"});
        for (const DaySummary& d : days)
            text += TabLine(
                {d.day, d.station, d.port, std::to_string(d.written), std::to_string(d.failed)});
        return text;
    }
    std::string text = TabLine({"day", "station", "written", "failed"});
    for (const DaySummary& d : days)
        text += TabLine({d.day, d.station, std::to_string(d.written), std::to_string(d.failed)});
    return text;
}

}  // namespace velmora::records
