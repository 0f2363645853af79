/*
 * Lists recorded boards from the shared PostgreSQL database with --line, else from the local
 * SQLite file. RunRecordsCommand settles which store applies and ListRecords fills one string from
 * it. The string is printed only after the query has succeeded, so a failed one leaves standard
 * output empty.
 */
#include "cli/RecordsCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "procedures/RecordSetup.h"
#include "records/PostgresRecordStore.h"
#include "records/RecordListing.h"
#include "records/RecordSupport.h"
#include "records/SqliteRecordStore.h"
#include "write/ExitStatus.h"

namespace velmora {

namespace {

// The listing or summary of a store (the bench's file, or the line's database).
template <class Store>
records::RecordError ListRecords(Store& store, const CliOptions& options, std::string& text) {
    // Works with either store, as both offer Summarise and Select with matching arguments. The
    // text is formatted even when the query failed, so the caller must test the error before using
    // it.
    records::RecordError error;
    if (options.summary) {
        std::vector<records::DaySummary> days;
        error = store.Summarise(options.filter, days, options.summaryGroups);
        text = records::SummaryTable(days, options.summaryGroups);
    } else {
        std::vector<records::StoredRow> rows;
        error = store.Select(options.filter, rows);
        text = options.csv ? records::RecordCsv(rows) : records::RecordTable(rows);
    }
    return error;
}

}  // namespace

// velmora-cli records: the bench's own file (with --line, every bench's rows
// in the shared database), filtered, as a table, CSV or summary.
int RunRecordsCommand(const CliOptions& options, const std::string& configPath) {
    if (const std::string missing = records::RecordsMissingCause(); !missing.empty()) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", missing.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    const records::RecorderSettings settings =
        RecorderSettingsFor(configPath, options.record, "velmora-cli");
    std::string text;
    if (options.line) {
        if (settings.sharedUrl.empty())
            return UsageError(
                "--line reads the shared PostgreSQL database: give --record postgresql://... "
                "or set RECORDS/DATABASE in config.ini");
        // A build without PostgreSQL is told as a usage error, because the option cannot work
        // here; a database that fails later gives kNoRecord.
        if (const std::string missing = records::PostgresMissingCause(); !missing.empty())
            return UsageError("--line: " + missing);
        records::PostgresRecordStore line(settings.sharedUrl);
        if (const records::RecordError error = ListRecords(line, options, text)) {
            std::fprintf(stderr, "velmora-cli: %s\n", error.text.c_str());
            return ExitCode(ExitStatus::kNoRecord);
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    records::SqliteRecordStore store(settings.localPath);
    // Opening is a step of its own, so a file that cannot be opened is told apart from a query
    // that fails.
    if (records::RecordError error = store.Open(false)) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", error.text.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    if (const records::RecordError error = ListRecords(store, options, text)) {
        std::fprintf(stderr, "velmora-cli: %s\n", error.text.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    // Written by length, so a percent sign in a record is not taken as a format.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace velmora
