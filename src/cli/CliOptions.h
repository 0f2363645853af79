// The command line of velmora-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "modbus/ModbusLineModes.h"
#include "records/RecordFilter.h"
#include "text/Language.h"

namespace velmora {

struct CliOptions {
    std::optional<int> protocol;  // 0 MODBUS, 1 HART
    std::optional<int> port;      // COM number (the last --port given)
    // Every --port in the order given: several make a gang, one station each.
    std::vector<int> ports;
    std::optional<int> baud;
    std::optional<int> address;
    std::optional<int> displaySwitch;  // 0 OFF, 1 ON
    std::optional<std::string> logo;
    // --job: the job file whose settings and logo the run takes.
    std::optional<std::string> jobPath;
    // --code: the job's short code as the operator read it off the work order.
    std::optional<std::string> jobCode;
    // --logo-sha256: the SHA-256 (64 hex digits, lower case) that the logo's
    // 768-byte frame must have, as the record's logo_sha256 holds it; a logo
    // file that differs is refused.
    std::optional<std::string> logoSha256;
    // MODBUS: how a reply ends and who keys RTS (else MODBUS/REPLY_END and
    // MODBUS/RTS_KEYING of config.ini, else gap and hold).
    std::optional<modbus::ReplyEndRule> replyEnd;
    std::optional<modbus::RtsKeying> rtsKeying;
    // --trace: every frame on the line to standard error (empty) or, with
    // --trace=FILE, to FILE.
    std::optional<std::string> trace;
    bool automatic = false;
    // --keep-going: an automatic run goes on after a failed board.
    bool keepGoing = false;
    // --events: JSON Lines on standard output in place of the human lines.
    bool events = false;
    bool listPorts = false;
    bool help = false;
    // --lang: the language of the texts (else config.ini's, else Chinese).
    std::optional<text::LanguageChoice> language;
    // Where the boards are recorded: a PostgreSQL URL or a SQLite file.
    std::optional<std::string> record;
    // "velmora-cli records": list the record instead of writing.
    bool listRecords = false;
    records::RecordFilter filter;
    bool csv = false;
    bool summary = false;
    // --line: every bench's rows, from the shared PostgreSQL database.
    bool line = false;
    // --by port: the summary per COM port as well as per station.
    records::SummaryGroups summaryGroups = records::SummaryGroups::ByStation;

    // "velmora-cli job new OUT" and "velmora-cli job show FILE".
    enum class JobCommand { kNone, kNew, kShow };
    JobCommand jobCommand = JobCommand::kNone;
    std::string jobFile;  // OUT or FILE
    // job new: the job's name and order fields, quantity and confirmation;
    // its line settings and logo are the write options' above.
    std::optional<std::string> jobName;
    std::string order;
    std::string customer;
    std::string note;
    int quantity = 0;
    bool confirm = false;
    bool force = false;  // replace OUT
};

// Parses argv[1..]. On a usage error returns nothing and puts what is wrong
// into error.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

// The usage text of velmora-cli (convert and show aside: PictureUsage()).
std::string CliUsage();

// Prints a usage error to standard error, with a pointer to --help; returns
// the usage status (ExitStatus::kUsage).
int UsageError(const std::string& error);

// The usage text's closing lines: where config.ini is for this process.
std::string SettingsUsage(const std::string& configPath, bool besideExecutable);

}  // namespace velmora
