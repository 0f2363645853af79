// The record as text: the listing of velmora-cli records, its CSV export for a
// spreadsheet, and the summary per day and station.
#pragma once

#include <string>
#include <vector>

#include "records/RecordFilter.h"
#include "records/SqliteRecordStore.h"

namespace velmora::records {

// One line per row, tab-separated, under a heading line: time, station,
// protocol, COM, the board's identity, the result code, written or failed,
// counted, milliseconds, the banner.
std::string RecordTable(const std::vector<StoredRow>& rows);

// Every column, under a heading of the column names; RFC 4180 quoting, CRLF
// line ends, UTF-8 with a byte-order mark so that spreadsheets show the
// Chinese banner texts.
std::string RecordCsv(const std::vector<StoredRow>& rows);

// "day<TAB>station<TAB>written<TAB>failed" lines under a heading.
std::string SummaryTable(const std::vector<DaySummary>& days,
                         SummaryGroups groups = SummaryGroups::ByStation);

// The fields of one CSV line, quoted where they must be (no line end).
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace velmora::records
