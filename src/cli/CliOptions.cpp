/*
 * Turns the command line of velmora-cli into a CliOptions, or into one error text, and composes
 * the usage text. ParseCliOptions() first settles the command (a write, records, or job new or
 * show), then looks up each argument in the option table, checks that the command takes it, and
 * leaves its value to TakeOption(). Rules between options are checked after the last argument, so
 * the order in which options are typed does not matter to them. The first error ends the parse
 * with nullopt and its text in error, which UsageError() can print and turn into an exit status.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptionTable.h"
#include "job/JobFile.h"
#include "procedures/ModbusAddress.h"
#include "settings/WholeNumber.h"
#include "write/ExitStatus.h"
#include "write/LineDefaults.h"
#include "write/WriteJob.h"

#include "records/RecordFilter.h"

namespace velmora {

namespace {

// The usage text around the option lists, which CliOptionTable() gives.
constexpr const char* kUsageHead =
    "Usage: velmora-cli [options]\n"
    "       velmora-cli --auto --port COMa --port COMb ... [options]   (a gang)\n"
    "       velmora-cli records [--line] [--since T] [--until T] [--station S] [--result R]\n"
    "                           [--last N]\n"
    "                           [--csv | --summary [--by port|job]] [--record TARGET]\n"
    "       velmora-cli job new OUT.vjob --name NAME --logo FILE [job options]\n"
    "       velmora-cli job show FILE\n"
    "Writes the start-up logo into a display board, once or board after board; every\n"
    "board is recorded. \"records\" lists the record; \"job\" makes and shows job files.\n"
    "\n";
// Its first line still belongs to the write options: CliUsage() puts this text directly after
// their list, and the records list directly after this one.
constexpr const char* kUsageRecords =
    "  Options also take the form --name=value.\n"
    "\n"
    "records: the boards recorded in the bench's SQLite file (records.sqlite, or the file\n"
    "--record names; with a PostgreSQL target, this bench's own rows in records.sqlite):\n";
// Ends in "and:" because the list of the job options follows it directly. The defaults named here
// are typed out, unlike those in the option table, so they have to be changed by hand when the
// line defaults do.
constexpr const char* kUsageJob =
    "\n"
    "job new: a job file (.vjob, UTF-8 JSON) holds the logo itself and every setting of\n"
    "an order, sealed with a SHA-256; its short code (3FA2-91C0: the checksum's first\n"
    "eight hex digits) goes on the work order. It takes --protocol, --baud, --address,\n"
    "--switch, --reply-end (defaults: MODBUS, 9600, 1, on, gap; HART 1200 and 0), --logo,\n"
    "--force (replace OUT; never done without) and:\n";
constexpr const char* kUsageJobShow =
    "job show: every field, the short code and the logo as it will look; a file that is\n"
    "refused (cut short, changed by hand, of an unknown version, a field missing, a logo\n"
    "the loader refuses, over 1 MiB, not UTF-8) is named with why, status 65.\n";
// Event names, fields, exit statuses and environment variables are literals in this text. Nothing
// ties them to the code that produces them, so a change there needs the same change here.
constexpr const char* kUsageRest =
    "\n"
    "COM numbers: $VELMORA_PORTS/comN when VELMORA_PORTS names a directory, else\n"
    "COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31.\n"
    "config.ini, the desktop tool's settings, is read, never written: COMM_PARAM/PROTOCOL\n"
    "(0 MODBUS, 1 HART), COMM_PARAM/COMSTR1 (the COM number, digits only),\n"
    "BMP_FILE/PATH, MODBUS/REPLY_END and MODBUS/RTS_KEYING stand in for --protocol,\n"
    "--port, --logo, --reply-end and --rts-keying when these are left out.\n"
    "It lives beside the executable when that directory is writable, else in\n"
    "$XDG_CONFIG_HOME/velmora/ (~/.config/velmora/ by default); see the end of this text.\n"
    "A port that cannot be opened is named on standard error with its device and why:\n"
    "no such device, busy (held by another program), or permission denied with the\n"
    "group that owns the device and the command to join it.\n"
    "\n"
    "Output (UTF-8), one line per event on standard output, \"label: text\":\n"
    "  status:   grey banner (waiting for a board)    writing:  a board is being written\n"
    "  success:  green banner                         failure:  red banner, with the reason\n"
    "  progress: n/13 (switch on) or n/2 (switch off)\n"
    "  written:  the count of boards written (after the twelfth logo block; with\n"
    "            --switch off, after the switch: the record's display_switch tells those\n"
    "            boards apart)\n"
    "  result:   written | failed (code), the last line of a single write\n"
    "  boards written: N, failed: M, the last line of an --auto run\n"
    "  removal:  (--keep-going) waiting for the failed board to be taken off\n"
    "A banner line is printed when the banner changes. Message boxes (\"message: ...\")\n"
    "and the failure prompt (\"prompt: ...\") go to standard error.\n"
    "With --auto, SIGINT or SIGTERM lets the board in hand be finished (\"stopping after\n"
    "the board in hand\"); a board that is not supported or write-protected does not end\n"
    "the run: take it away and plug in the next one.\n"
    "\n"
    "Events (--events): one JSON object a line, flushed at once. Every object has\n"
    "\"event\", \"t_ms\" (monotonic ms since the start of its process), \"time\" (when it\n"
    "was written, UTC, \"2026-12-15T08:30:00.123Z\": it orders the objects of several\n"
    "stations) and \"port\" (\"COM4\"; not in gang_end):\n"
    "  banner           \"kind\": idle|writing|succeeded|failed, \"text\" (lines joined by \\n)\n"
    "  progress         \"n\", \"max\"\n"
    "  counter          \"count\": the count of boards written (this event was named\n"
    "                   \"written\" before; \"written\" now only means a board's flag)\n"
    "  board            a board's end: \"result\" (the result code), \"outcome\" (its name:\n"
    "                   written, no_answer, request_failed, comm_overflow, not_supported,\n"
    "                   write_protected, no_identification, station_lost), \"written\"\n"
    "                   true|false, \"counted\", \"duration_ms\", \"protocol\"; MODBUS\n"
    "                   \"board_type\", HART \"unique_address\" (ten hex digits) and\n"
    "                   \"revision\", where known\n"
    "  prompt, message  \"text\": the failure prompt, any other message box\n"
    "  notice           \"text\": a line for the operator's log\n"
    "  waiting_removal  (--keep-going) the failed board must be taken off first\n"
    "  port_lost, port_back   the serial device went away, is back and reopened\n"
    "  stopping         a stop request: the board in hand is finished first\n"
    "  error            \"text\": why the run cannot start (a port: its device and the\n"
    "                   cause, then exit status 3; the logo refused: 10, 11, 65, 66)\n"
    "  end              \"boards_written\", \"boards_failed\" (named \"written\" and \"failed\"\n"
    "                   before), and for a single write \"result\" and \"outcome\" (\"refused\"\n"
    "                   and no result when no board was tried): the last line of a run\n"
    "                   that ended normally\n"
    "\n"
    "Gang: --auto with several --port writes a board on each port at once, one\n"
    "station per port, each a child velmora-cli --auto --keep-going --events. Lines\n"
    "are prefixed with the COM name (\"COM4 progress: 3/13\"); with --events the\n"
    "stations' objects are passed through, with \"station_lost\" (\"text\",\n"
    "\"exit_status\") for a station that stopped unexpectedly, before it a \"board\" with\n"
    "\"lost\": true and result 12 for a board it was writing, and \"gang_end\"\n"
    "(\"boards_written\", \"boards_failed\", \"stations\") last. SIGINT or SIGTERM:\n"
    "every station finishes its board in hand, then a table per station (written, failed, last\n"
    "result) and the total; a station that does not end within 60 s of the stop\n"
    "(VELMORA_STOP_WAIT_MS) is ended and reported. A station that stopped\n"
    "unexpectedly or was ended so makes the gang's exit status 70; the board it was\n"
    "writing is counted and recorded as failed, result 12 (the station lost it).\n"
    "Every station is told the logo's SHA-256 (--logo-sha256), so all write the\n"
    "same logo. A port named twice or held by\n"
    "another program refuses the gang before anything is written (status 64); a\n"
    "station that cannot open its port is reported and the others go on (status 3\n"
    "only when none started). --trace=FILE writes one file per station, FILE-COMn\n"
    "(before its extension); so does a station given VELMORA_TRACE=FILE.\n"
    "Not available on Windows.\n"
    "\n"
    "Exit status: 0 written (with --auto: stopped by a signal, see the last line for\n"
    "the counts); the write's result code when a board failed (2 request failed, 4\n"
    "communication error, 5 not supported, 6 write-protected, 9 no identification);\n"
    "1 a board that did not answer (HART) or a HART revision error; 3 the port cannot\n"
    "be opened; 10 or 11 the bitmap is not 128x48 or not 1 bit per pixel; 65 the bitmap\n"
    "cannot be read (or is not the one --logo-sha256 names), or (job show, --job) the\n"
    "job file is refused, or (--job) the job is finished or --code is not its code; 66\n"
    "the logo file does not exist\n"
    "(named with its absolute path), or (records) no record file to list, or (job show,\n"
    "--job) no such job file; 64 usage error;\n"
    "70 (a gang) a station stopped unexpectedly; 73 (job new) OUT exists (without\n"
    "--force) or cannot be written; 77 locked for operator use: the window locked\n"
    "this bench to one job, and the run is without --job or of another job.\n";

}  // namespace

// Each option list must follow the text that introduces it. Joining works from the left: the first
// + already has a std::string on its right, which makes the remaining literals join as strings
// too. The options of convert and show are not in any of the three lists.
std::string CliUsage() {
    return kUsageHead + CliOptionsUsage(CliScope::kWrite) + kUsageRecords +
           CliOptionsUsage(CliScope::kRecords) + kUsageJob + CliOptionsUsage(CliScope::kJob) +
           kUsageJobShow + kUsageRest;
}

// Begins with a line break, so that it stands as a paragraph of its own behind CliUsage(), whose
// text sends the reader to its end for the place of config.ini.
std::string SettingsUsage(const std::string& configPath, bool besideExecutable) {
    return "\nconfig.ini here: " + configPath +
           (besideExecutable ? " (beside the executable)\n" : " (the user's settings)\n");
}

// Prints the error and returns the exit status without ending the program, so the caller has to
// return the value. The text goes through "%s", which keeps a percent sign typed by the user from
// being read as a format.
int UsageError(const std::string& error) {
    std::fprintf(stderr, "velmora-cli: %s\n(see velmora-cli --help)\n", error.c_str());
    return ExitCode(ExitStatus::kUsage);
}

namespace {

// Reads a whole number from 0 to 999,999,999. That limit lies below the largest 32-bit int
// (2,147,483,647), so the cast loses nothing. When the text is refused, value keeps what it held,
// so callers must test the result before they read it.
bool ParseNumber(const std::string& text, int& value) {
    const std::optional<std::int64_t> number = ParseWholeNumber(text, 0, 999'999'999);
    if (number) value = static_cast<int>(*number);
    return number.has_value();
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed: std::tolower is undefined for negative values other
    // than EOF, and a byte of a UTF-8 character is negative where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes the value text of one option (empty for a flag, and for --trace
// without =FILE) into options. False, with error, when it is not one the
// option takes.
bool TakeOption(const CliOption& option, const std::string& name, std::string text,
                CliOptions& options, std::string& error) {
    int number = 0;
    // There is no default case, so a compiler that checks switches over enums can name an id left
    // out. At run time such an id would be accepted and leave options unchanged.
    switch (option.id) {
        case CliOptionId::kHelp:
            // Only noted: the arguments behind --help are still parsed, and an error in one of
            // them still ends the parse.
            options.help = true;
            break;
        case CliOptionId::kLang:
            // The namespace text is found although the parameter has the same name, because lookup
            // before :: passes over variables.
            options.language = text::ParseLanguageChoice(text);
            if (!options.language) {
                error = "--lang must be zh_CN, en or auto, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kAuto:
            options.automatic = true;
            break;
        case CliOptionId::kKeepGoing:
            options.keepGoing = true;
            break;
        case CliOptionId::kEvents:
            options.events = true;
            break;
        case CliOptionId::kListPorts:
            options.listPorts = true;
            break;
        case CliOptionId::kTrace:
            // Empty text here means a bare --trace: ParseCliOptions() has already refused
            // "--trace=" with nothing behind it, so the two cannot be confused.
            options.trace = text;
            break;
        case CliOptionId::kProtocol:
            // Lowered first, so "MODBUS" and "Hart" are taken too; the error text then shows the
            // lowered word. The numbers stored are the ones config.ini uses for PROTOCOL, 0 for
            // MODBUS and 1 for HART.
            text = Lower(text);
            if (text == "modbus")
                options.protocol = 0;
            else if (text == "hart")
                options.protocol = 1;
            else {
                error = "--protocol must be modbus or hart, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kPort: {
            // Works on a copy, so the error can show the text as typed. "COM4" becomes "com4",
            // loses its prefix and is read as 4, the same as a plain "4".
            std::string digits = Lower(text);
            if (digits.rfind("com", 0) == 0) digits = digits.substr(3);
            // The order of the tests matters: number is only looked at once the parse has set it.
            // "COM256" parses, but is refused for being over 255.
            if (!ParseNumber(digits, number) || number < 1 || number > 255) {
                error = "--port must be COM1 to COM255 (or 1 to 255), not \"" + text + "\"";
                return false;
            }
            // port holds the last one given, ports all of them in the order typed. After "--port 4
            // --port 7" port is 7 and ports is {4, 7}; the size of ports is what shows a gang.
            options.port = number;
            options.ports.push_back(number);
            break;
        }
        case CliOptionId::kBaud:
            // A number alone is not enough: 9601 parses but is not one of the rates. The error
            // lists the rates through BaudRatesText(), as the help does.
            if (!ParseNumber(text, number) || !IsModbusBaudRate(number)) {
                error = "--baud must be " + BaudRatesText() + ", not \"" + text + "\"";
                return false;
            }
            options.baud = number;
            break;
        case CliOptionId::kAddress: {
            const std::optional<std::uint8_t> address = ParseModbusAddress(text);
            if (!address) {
                error = "--address must be a whole number from " +
                        std::to_string(kModbusAddressMin) + " to " +
                        std::to_string(kModbusAddressMax) + ", not \"" + text + "\"";
                return false;
            }
            options.address = *address;
            break;
        }
        case CliOptionId::kSwitch:
            text = Lower(text);
            if (text == "on")
                options.displaySwitch = 1;
            else if (text == "off")
                options.displaySwitch = 0;
            else {
                error = "--switch must be on or off, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kLogo:
            // An empty name can arrive as "--logo=" or as an empty argument, because
            // ParseCliOptions() passes an empty value on for options that require one.
            if (text.empty()) {
                error = "--logo needs a file name";
                return false;
            }
            options.logo = text;
            break;
        case CliOptionId::kLogoSha256:
            // Lowered before the check, so capital hex digits are taken and one spelling is
            // stored. A SHA-256 has 32 bytes, two digits each, hence 64.
            text = Lower(text);
            if (text.size() != 64 ||
                text.find_first_not_of("0123456789abcdef") != std::string::npos) {
                error = "--logo-sha256 must be 64 hex digits, not \"" + text + "\"";
                return false;
            }
            options.logoSha256 = text;
            break;
        case CliOptionId::kReplyEnd:
            options.replyEnd = modbus::ReplyEndRuleNamed(text);
            // An unknown name leaves replyEnd empty, which is both the test here and harmless,
            // since the parse ends with the error.
            if (!options.replyEnd) {
                error = "--reply-end must be gap or length, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kRtsKeying:
            options.rtsKeying = modbus::RtsKeyingNamed(text);
            if (!options.rtsKeying) {
                error = "--rts-keying must be hold or driver, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kRecord:
            if (text.empty()) {
                error = "--record needs a PostgreSQL URL or a file name";
                return false;
            }
            options.record = text;
            break;
        case CliOptionId::kSince:
        case CliOptionId::kUntil:
            // Both options share this check, so the error uses the name handed in to say which of
            // the two was wrong. The conditional below picks the filter field that is assigned.
            if (!records::IsRecordTime(text)) {
                error = name + " must be a UTC time like 2026-12-15T08:30 or a day like " +
                        "2026-12-15, not \"" + text + "\"";
                return false;
            }
            (option.id == CliOptionId::kSince ? options.filter.since : options.filter.until) = text;
            break;
        case CliOptionId::kStation:
            options.filter.station = text;
            break;
        case CliOptionId::kResult:
            text = Lower(text);
            // A word and a number go to different fields: "failed" sets filter.written to false,
            // while "5" sets filter.result to 5. A number over 255 is refused.
            if (text == "written" || text == "failed") {
                options.filter.written = text == "written";
            } else if (const auto code = ParseWholeNumber(text, 0, 255)) {
                options.filter.result = static_cast<int>(*code);
            } else {
                error = "--result must be written, failed or a result code, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kLast:
            // Starts at 1, so "--last 0" is an error and not an empty listing. The upper limit
            // fits a 32-bit int, which the cast relies on.
            if (const auto n = ParseWholeNumber(text, 1, 1'000'000'000)) {
                options.filter.last = static_cast<int>(*n);
            } else {
                error = "--last must be a number of boards from 1, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kCsv:
            options.csv = true;
            break;
        case CliOptionId::kSummary:
            options.summary = true;
            break;
        case CliOptionId::kLine:
            options.line = true;
            break;
        case CliOptionId::kBy:
            text = Lower(text);
            // "station" is taken as well, beside the two words the option's placeholder shows.
            if (text == "port")
                options.summaryGroups = records::SummaryGroups::ByPort;
            else if (text == "station")
                options.summaryGroups = records::SummaryGroups::ByStation;
            else if (text == "job")
                options.summaryGroups = records::SummaryGroups::ByJob;
            else {
                error = "--by must be port, job or station, not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kName:
            if (text.empty()) {
                error = "--name needs the job's name";
                return false;
            }
            options.jobName = text;
            break;
        case CliOptionId::kOrder:
            options.order = text;
            break;
        case CliOptionId::kCustomer:
            options.customer = text;
            break;
        case CliOptionId::kNote:
            options.note = text;
            break;
        case CliOptionId::kQuantity:
            // 0 is allowed and means no limit, so it must stay within the range.
            if (const auto quantity = ParseWholeNumber(text, 0, job::kMaxJobQuantity)) {
                options.quantity = static_cast<int>(*quantity);
            } else {
                error = "--quantity must be a whole number from 0 to " +
                        std::to_string(job::kMaxJobQuantity) + ", not \"" + text + "\"";
                return false;
            }
            break;
        case CliOptionId::kConfirm:
            options.confirm = true;
            break;
        case CliOptionId::kJobCode:
            options.jobCode = text;
            break;
        case CliOptionId::kJobFile:
            if (text.empty()) {
                error = "--job needs a job file";
                return false;
            }
            // jobPath is the job a write follows (--job FILE). The file that job new makes or job
            // show reads is another field, jobFile, set by ParseCliOptions().
            options.jobPath = text;
            break;
        case CliOptionId::kForce:
            options.force = true;  // job new; convert takes its own
            break;
        case CliOptionId::kAutoOptions:
        case CliOptionId::kQuiet:
            // Options of convert and show, which never come here.
            break;
    }
    return true;
}

// The options "job new" takes: its own, the line settings and the logo of a
// write, and --force.
bool TakenByJobNew(const CliOption& option) {
    using enum CliOptionId;
    // The listed ids belong to other scopes and are let in one by one; by default only options of
    // the job scope pass. So --baud is taken, while --port, --auto and --rts-keying are not.
    // --help and --lang are let through by the caller, not here.
    switch (option.id) {
        case kProtocol:
        case kBaud:
        case kAddress:
        case kSwitch:
        case kLogo:
        case kReplyEnd:
        case kForce:
            return true;
        default:
            return option.scope == CliScope::kJob;
    }
}

// "--a, --b and --c": the names of the options of these scopes.
std::string NamesIn(std::initializer_list<CliScope> scopes) {
    // Compares scopes exactly, unlike the usage list, so kBoth has to be named where those options
    // are wanted. With kBoth and kRecords the text runs from "--record" to "and --line", in table
    // order.
    std::vector<std::string> names;
    for (const CliOption& option : CliOptionTable())
        if (std::find(scopes.begin(), scopes.end(), option.scope) != scopes.end())
            names.emplace_back(option.name);
    return Enumeration(names, "and");
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    CliOptions options;
    // The index of the first option: 0 for a write, 1 after "records", 3 after "job", its verb and
    // its file.
    std::size_t first = 0;
    // The command is only looked for in the first argument. In "--auto records" the second word
    // reaches the option loop and is refused there as an unknown option.
    if (!args.empty() && args[0] == "records") {
        options.listRecords = true;
        first = 1;
    }
    if (!args.empty() && args[0] == "job") {
        using enum CliOptions::JobCommand;
        // "job" alone gives an empty verb, which matches neither command and is reported as \"\"
        // by the error below.
        const std::string verb = args.size() > 1 ? args[1] : "";
        options.jobCommand = verb == "new" ? kNew : verb == "show" ? kShow : kNone;
        if (options.jobCommand == kNone) {
            error = "job takes new or show, not \"" + verb + "\"";
            return std::nullopt;
        }
        // A third argument that begins with "--" is an option, so the file was left out. Without
        // this test "job new --name X" would take "--name" for the file to make.
        if (args.size() < 3 || args[2].empty() || args[2].rfind("--", 0) == 0) {
            error = "job " + verb + " needs the job file";
            return std::nullopt;
        }
        options.jobFile = args[2];
        first = 3;
    }
    const bool jobNew = options.jobCommand == CliOptions::JobCommand::kNew;
    bool writeOption = false;
    bool byGiven = false;
    // Indexed by option id, so that a rule can ask whether an option was typed at all. The table
    // has a row for each id, 37 of them, and the ids run from 0 to 36, so the size of 38 covers
    // the highest.
    std::vector<bool> given(CliOptionTable().size() + 1);
    bool recordsOption = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const CliOption* option = FindCliOption(name);
        // The options of convert and show are in the table but count as unknown here. --force is
        // the exception, since job new takes it as well. The error quotes the whole argument, with
        // any value attached.
        if (option == nullptr || option->scope == CliScope::kPicture ||
            (option->scope == CliScope::kConvert &&
             !(jobNew && option->id == CliOptionId::kForce))) {
            error = "unknown option \"" + args[i] + "\"";
            return std::nullopt;
        }
        // After "job show" only --help and --lang pass. job new also takes what TakenByJobNew()
        // names.
        if (options.jobCommand != CliOptions::JobCommand::kNone &&
            !(jobNew && TakenByJobNew(*option)) && option->id != CliOptionId::kHelp &&
            option->id != CliOptionId::kLang) {
            error = "job " + args[1] + " does not take " + name;
            return std::nullopt;
        }
        // Reached by writes and records: "--quantity 5" without "job new" gets an error that says
        // where the option belongs, not that it is unknown.
        if (option->scope == CliScope::kJob && !jobNew) {
            error = name + " belongs to \"velmora-cli job new\"";
            return std::nullopt;
        }
        // Options of both scopes set neither flag, which is why --record, --lang and --help go
        // with a write and with records.
        recordsOption |= option->scope == CliScope::kRecords;
        writeOption |= option->scope == CliScope::kWrite;
        byGiven |= option->id == CliOptionId::kBy;
        given[static_cast<std::size_t>(option->id)] = true;
        std::string text;
        switch (option->value) {
            case CliValue::kNone:
                // Tests whether a value was attached, not whether it has text, so "--auto=" is
                // refused like "--auto=yes".
                if (inlineValue) {
                    error = name + " takes no value";
                    return std::nullopt;
                }
                break;
            case CliValue::kRequired:
                // An attached value comes first; otherwise the next argument is taken whatever it
                // looks like, and ++i keeps the loop from reading it as an option. In "--port
                // --auto" the value is "--auto", which TakeOption() then refuses as a port.
                if (inlineValue) {
                    text = *inlineValue;
                } else if (i + 1 < args.size()) {
                    text = args[++i];
                } else {
                    error = name + " needs a value";
                    return std::nullopt;
                }
                break;
            case CliValue::kAttached:
                // The next argument is never used for an attached value: in "--trace out.txt" the
                // file name is read as an option of its own and refused. A bare --trace passes
                // empty text on, so "--trace=" must be refused here to keep its meaning apart.
                if (inlineValue && inlineValue->empty()) {
                    error = name + "=" + std::string(option->placeholder) + " needs a file name";
                    return std::nullopt;
                }
                text = inlineValue.value_or("");
                break;
        }
        // Values are stored as they come, so an option given twice is overwritten: "--baud 9600
        // --baud 1200" leaves 1200. --port is different, as it also adds to ports.
        if (!TakeOption(*option, name, text, options, error)) return std::nullopt;
    }
    // With --help the missing name or logo is no error, so the help can be asked for without them.
    // A complete job new returns from this block, because the rules below concern writes and
    // records.
    if (jobNew && !options.help) {
        if (!options.jobName) {
            error = "job new needs --name";
            return std::nullopt;
        }
        if (!options.logo) {
            error = "job new needs --logo: the job holds the logo itself";
            return std::nullopt;
        }
        // Refused, not ignored, even where the value agrees with HART's own: "--protocol hart
        // --baud 1200" is an error too. The check waits until after the loop because --baud may be
        // typed before --protocol.
        if (options.protocol == kProtocolHart && (options.baud || options.address)) {
            error =
                "a HART job runs at 1200 baud on polling address 0: --baud and --address "
                "are MODBUS's";
            return std::nullopt;
        }
        return options;
    }
    // "records --baud 9600" ends here. The error lists what records does take, from the table, so
    // a new records option appears in it without a change here.
    if (options.listRecords && writeOption) {
        error = "records takes only " + NamesIn({CliScope::kBoth, CliScope::kRecords});
        return std::nullopt;
    }
    // The reverse case: "--since 2026-12-15" without the records command.
    if (!options.listRecords && recordsOption) {
        error = NamesIn({CliScope::kRecords}) + " belong to \"velmora-cli records\"";
        return std::nullopt;
    }
    if (options.jobCode && !options.jobPath) {
        error = "--code goes with --job";
        return std::nullopt;
    }
    if (options.jobPath) {
        // The job holds these; one given beside it would write something else.
        using enum CliOptionId;
        // Asks what was typed, not what is stored. The error names the first match in this list,
        // not on the command line: with both --logo and --baud beside --job it speaks of --baud.
        // Options missing from the list, such as --port, --record and --rts-keying, may stand
        // beside a job.
        for (const CliOptionId id :
             {kProtocol, kBaud, kAddress, kSwitch, kLogo, kLogoSha256, kReplyEnd}) {
            if (given[static_cast<std::size_t>(id)]) {
                error = "--job holds the settings: " + std::string(CliOptionOf(id).name) +
                        " is not given beside it";
                return std::nullopt;
            }
        }
    }
    // Switching off writes no logo, so there would be no frame to compare with the checksum.
    if (options.logoSha256 && options.displaySwitch == kDisplaySwitchOff) {
        error = "--logo-sha256 goes with a logo: not with --switch off";
        return std::nullopt;
    }
    if (options.keepGoing && !options.automatic) {
        error = "--keep-going goes with --auto";
        return std::nullopt;
    }
    // More than one port means a gang. A single --port skips these checks and may be used with or
    // without --auto.
    if (options.ports.size() > 1) {
        if (!options.automatic) {
            error = "several --port write several boards at once, which needs --auto";
            return std::nullopt;
        }
        // Compares each port with those after it. The numbers are compared, not the text, so
        // "--port 4 --port COM4" is caught as COM4 named twice.
        for (std::size_t a = 0; a < options.ports.size(); ++a) {
            for (std::size_t b = a + 1; b < options.ports.size(); ++b) {
                if (options.ports[a] == options.ports[b]) {
                    error = "COM" + std::to_string(options.ports[a]) +
                            " is named twice: one station a port";
                    return std::nullopt;
                }
            }
        }
    }
    // Only records get this far with --by; in a write it was refused above along with the other
    // records options.
    if (byGiven && !options.summary) {
        error = "--by goes with --summary";
        return std::nullopt;
    }
    // --last counts single boards, while a summary prints totals for groups of them, so the two
    // are refused together.
    if (options.filter.last && options.summary) {
        error = "--last goes with a listing, not with --summary";
        return std::nullopt;
    }
    if (options.csv && options.summary) {
        error = "--csv and --summary do not go together";
        return std::nullopt;
    }
    return options;
}

}  // namespace velmora
