#include "cli/RecordsCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "procedures/RecordSetup.h"
#include "records/RecordListing.h"
#include "records/RecordSupport.h"
#include "records/SqliteRecordStore.h"
#include "write/ExitStatus.h"

namespace velmora {

// velmora-cli records: the bench's own file, filtered, as a table, CSV or summary.
int RunRecordsCommand(const CliOptions& options, const std::string& configPath) {
    if (const std::string missing = records::RecordsMissingCause(); !missing.empty()) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", missing.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    const records::RecorderSettings settings =
        RecorderSettingsFor(configPath, options.record, "velmora-cli");
    records::SqliteRecordStore store(settings.localPath);
    if (records::RecordError error = store.Open(false)) {
        std::fprintf(stderr, "velmora-cli: no record to list: %s\n", error.text.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    std::string text;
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
    if (error) {
        std::fprintf(stderr, "velmora-cli: %s\n", error.text.c_str());
        return ExitCode(ExitStatus::kNoRecord);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace velmora
