/*
 * Holds the option table and lays out usage text from it. MakeTable() builds the rows once, on the
 * first call of CliOptionTable(); lookups by name or id hand out references into that one table.
 * CliOptionsUsage() walks it in row order, turns each option in scope into a term and lets
 * UsageEntry() set the term and its help in columns. So the order of the rows is the order of the
 * printed text, and an option changed in its row changes in the parser's lookup and the help
 * alike.
 */
#include "cli/CliOptionTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "procedures/ModbusAddress.h"
#include "write/LineDefaults.h"

namespace velmora {

namespace {

// Where the help begins on its line.
constexpr std::size_t kHelpColumn = 26;
// The indent counts towards kHelpColumn: 2 for it and at least 2 blanks before the help leave 22
// characters for a term that shares its line with the help.
constexpr std::string_view kIndent = "  ";

// Builds the rows in the field order of CliOption: id, name, alias, value, placeholder, help,
// scope, station. The four enums are opened side by side, so their enumerators must keep distinct
// names; the same name in two of them would not compile here.
std::vector<CliOption> MakeTable() {
    using enum CliOptionId;
    using enum CliValue;
    using enum CliScope;
    using enum StationUse;
    // The defaults quoted in the help are read from the line defaults, as the address range and
    // the baud rates are from their own constants, so the text follows when those change.
    const LineDefaults modbus = DefaultsOf(kProtocolModbus);
    const LineDefaults hart = DefaultsOf(kProtocolHart);
    // A row with empty help is printed together with the next row of its scope, so the two must
    // stay neighbours: --since stands directly before --until, whose help speaks for both. A line
    // break inside a help text is a bare '\n'; UsageEntry() adds the margin.
    return {
        {kProtocol, "--protocol", "", kRequired, "modbus|hart",
         "protocol (default: the one saved by the desktop tool, else modbus)", kWrite, kPassed},
        {kPort, "--port", "", kRequired, "COMn | n",
         "serial port (default: the one saved by the desktop tool);\n"
         "given more than once (with --auto): a gang, see below",
         kWrite, kOwn},
        {kBaud, "--baud", "", kRequired, "RATE",
         "MODBUS baud rate: " + BaudRatesText() + "\n(default " + std::to_string(modbus.baud) +
             "; HART always uses " + std::to_string(hart.baud) + ")",
         kWrite, kPassed},
        {kAddress, "--address", "", kRequired, "N",
         "MODBUS device address " + std::to_string(kModbusAddressMin) + "-" +
             std::to_string(kModbusAddressMax) + " (default " + std::to_string(modbus.address) +
             "; HART uses polling\naddress " + std::to_string(hart.address) + ")",
         kWrite, kPassed},
        {kSwitch, "--switch", "", kRequired, "on|off",
         "start-up picture on (write the logo, then switch on) or off\n"
         "(only switch off); default on",
         kWrite, kPassed},
        {kJobFile, "--job", "", kRequired, "FILE",
         "write as the job file FILE says: its logo, protocol, baud,\n"
         "address, switch and reply end (none of these may be given\n"
         "beside it); the record names the job, and an automatic run\n"
         "stops once the job's quantity is written (see \"job new\")",
         kWrite, kPassed},
        {kJobCode, "--code", "", kRequired, "CODE",
         "with --job: the job's short code as the work order has it\n"
         "(3FA2-91C0); a job made with --confirm writes nothing\n"
         "without it, nor with a code that is not the job's",
         kWrite, kPassed},
        {kLogo, "--logo", "", kRequired, "FILE",
         "128x48 1-bit BMP (default: the one saved by the desktop tool)", kWrite, kPassed},
        {kLogoSha256, "--logo-sha256", "", kRequired, "HEX",
         "write only if the logo's 768-byte frame has this SHA-256 (as\n"
         "the record's logo_sha256 holds it); a logo file changed since\n"
         "is refused (status 65). The gang window starts its stations\n"
         "so, so that they write the logo it shows",
         kWrite, kPassed},
        {kReplyEnd, "--reply-end", "", kRequired, "gap|length",
         "MODBUS: a reply is complete after 60 ms of silence (gap, the\n"
         "default) or at its last byte, once its length and CRC show\n"
         "it whole (length: faster; try it on the board type first)",
         kWrite, kPassed},
        {kRtsKeying, "--rts-keying", "", kRequired, "hold|driver",
         "MODBUS: RTS keyed by the tool (hold, the default) or by the\n"
         "serial driver's RS-485 mode where it has one (driver; where\n"
         "the driver refuses, a notice says so and the tool keys RTS)",
         kWrite, kPassed},
        {kAuto, "--auto", "", kNone, "",
         "write board after board until SIGINT/SIGTERM or a board\n"
         "fails in a way that ends the run",
         kWrite, kPassed},
        {kKeepGoing, "--keep-going", "", kNone, "",
         "with --auto: a failed board does not end the run; it is\n"
         "reported, and once it has been taken off the fixture the\n"
         "run goes on with the next board (a failed board is never\n"
         "written again unless it is taken off and put back)",
         kWrite, kOwn},
        {kEvents, "--events", "", kNone, "",
         "JSON Lines on standard output in place of the lines below\n(\"Events\")", kWrite, kOwn},
        {kListPorts, "--list-ports", "", kNone, "",
         "list the COM ports present and free, one \"COMn<TAB>device\"\n"
         "a line (a port another program holds is not listed)",
         kWrite, kPassed},
        {kTrace, "--trace", "", kAttached, "FILE",
         "print every frame sent and received, one line each (time\n"
         "in ms since the start, device, TX/RX, bytes in hex, a short\n"
         "decode), to standard error or to FILE (appended to, each\n"
         "run under a line with the UTC time it started)",
         kWrite, kPerPort},
        {kRecord, "--record", "", kRequired, "TARGET",
         "where boards are recorded: a PostgreSQL URL\n"
         "(postgresql://user@host/db, postgresql:///db?host=/socket/dir)\n"
         "shared by several benches, with records.sqlite as the\n"
         "outbox while the server cannot be reached; or a SQLite file\n"
         "in place of records.sqlite (default: RECORDS/DATABASE of\n"
         "config.ini, else records.sqlite beside config.ini)",
         kBoth, kPassed},
        {kLang, "--lang", "", kRequired, "zh_CN|en|auto",
         "the language of the texts printed: Simplified Chinese (the\n"
         "default), English, or auto (the system's locale); default:\n"
         "LANGUAGE in [UI] of config.ini. Keywords, exit statuses,\n"
         "events' names and fields, the record and the trace stay as\n"
         "they are; a banner's or message's text is in the language",
         kBoth, kPassed},
        {kHelp, "--help", "-h", kNone, "", "this text", kBoth, kPassed},
        {kSince, "--since", "", kRequired, "T", "", kRecords, kPassed},
        {kUntil, "--until", "", kRequired, "T",
         "UTC times as recorded (2026-12-15T08:30:00.000Z) or a\n"
         "prefix (2026-12-15, 2026-12-15T08); --until takes in every\n"
         "time that begins with it, so a day means the whole day",
         kRecords, kPassed},
        {kStation, "--station", "", kRequired, "NAME",
         "one bench (RECORDS/STATION of config.ini, else host name)", kRecords, kPassed},
        {kResult, "--result", "", kRequired, "R",
         "written, failed, or a result code (2, 5, 6, 9, ...)", kRecords, kPassed},
        {kLast, "--last", "", kRequired, "N", "only the newest N boards (listed oldest first)",
         kRecords, kPassed},
        {kCsv, "--csv", "", kNone, "", "every column as CSV (UTF-8) on standard output", kRecords,
         kPassed},
        {kSummary, "--summary", "", kNone, "", "boards written and failed per day and station",
         kRecords, kPassed},
        {kBy, "--by", "", kRequired, "port|job",
         "with --summary: per day, station and COM port, or per day,\n"
         "station and job (its name and short code; \"-\" for boards\n"
         "written without a job)",
         kRecords, kPassed},
        {kLine, "--line", "", kNone, "",
         "the whole line: every bench's rows, from the shared\n"
         "PostgreSQL database (RECORDS/DATABASE of config.ini or\n"
         "--record); times end with a whole field (2026-12-15T08)",
         kRecords, kPassed},
        {kAutoOptions, "--auto-options", "", kNone, "",
         "choose the options from the picture's brightness: two\n"
         "main levels or a few flat ones (a logo, line art, text)\n"
         "--threshold auto --dither none; many levels (a photo, a\n"
         "shaded illustration) --threshold 128 --dither atkinson;\n"
         "--fit for a picture larger than 128x48, else\n"
         "--original; --background changed only\n"
         "where a transparent field would hide the picture. Options\n"
         "given as well win. The first line printed names the\n"
         "options used, as they can be given again: \"options:\n"
         "--fit --background white --threshold auto --dither none\n"
         "(two main levels: a logo, line art or text)\"",
         kPicture, kPassed},
        {kForce, "--force", "", kNone, "", "replace OUT when it exists (never done without)",
         kConvert, kPassed},
        {kQuiet, "--quiet", "", kNone, "", "print nothing but errors", kConvert, kPassed},
        {kName, "--name", "", kRequired, "NAME", "the job's name (required)", kJob, kPassed},
        {kOrder, "--order", "", kRequired, "TEXT", "the order number, as the work order has it",
         kJob, kPassed},
        {kCustomer, "--customer", "", kRequired, "TEXT", "the customer", kJob, kPassed},
        {kNote, "--note", "", kRequired, "TEXT", "a note for whoever runs the job", kJob, kPassed},
        {kQuantity, "--quantity", "", kRequired, "N",
         "the boards the order needs: a run stops once N are written\n"
         "(0, the default: no limit)",
         kJob, kPassed},
        {kConfirm, "--confirm", "", kNone, "",
         "the operator types the job's short code from the work order\n"
         "before the first board",
         kJob, kPassed},
    };
}

// The rule is one-sided: options of both scopes are listed under kWrite and left out under
// kRecords, so --record, --lang and --help are printed once in a text that has both lists.
bool InScope(const CliOption& option, CliScope scope) {
    if (option.scope == scope) return true;
    // The usage text lists the options of both with those of a write.
    return scope == CliScope::kWrite && option.scope == CliScope::kBoth;
}

// Gives the option as it is typed: "--auto" for a flag, "--baud RATE" for a required value,
// "--trace[=FILE]" for an attached one. The alias is not shown.
std::string Term(const CliOption& option) {
    std::string term(option.name);
    if (option.value == CliValue::kRequired) term += " " + std::string(option.placeholder);
    if (option.value == CliValue::kAttached) term += "[=" + std::string(option.placeholder) + "]";
    return term;
}

}  // namespace

// Joins the words with commas, and the last two with the conjunction. For three words, i = 1 adds
// ", " (2 < 3) and i = 2 adds " or ", giving "a, b or c". One word comes back alone, and an empty
// list gives an empty text.
std::string Enumeration(const std::vector<std::string>& words, std::string_view conjunction) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 < words.size() ? ", " : " " + std::string(conjunction) + " ";
        text += words[i];
    }
    return text;
}

std::string BaudRatesText() {
    std::vector<std::string> rates;
    for (const int baud : kModbusBaudRates)
        rates.push_back(std::to_string(baud));
    return Enumeration(rates, "or");
}

std::span<const CliOption> CliOptionTable() {
    // A function-local static is built on first use, even when several threads call at once, and
    // is not changed afterwards. The span returned here, and the pointers and references the
    // lookups take from it, therefore stay valid until the program's statics are destroyed.
    static const std::vector<CliOption> table = MakeTable();
    return table;
}

// Matches the whole name, with no abbreviations. The test for an empty alias matters: without it
// an empty argument would equal the alias of the first row and be taken as --protocol.
const CliOption* FindCliOption(std::string_view name) {
    for (const CliOption& option : CliOptionTable())
        if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
    return nullptr;
}

const CliOption& CliOptionOf(CliOptionId id) {
    const std::span<const CliOption> table = CliOptionTable();
    // The result is dereferenced without a test for end(), so a new CliOptionId must be given its
    // row in MakeTable() before it is looked up here.
    return *std::find_if(table.begin(), table.end(),
                         [id](const CliOption& option) { return option.id == id; });
}

std::string UsageEntry(std::string_view term, std::string_view help) {
    // "--protocol modbus|hart" has 22 characters: 24 with the indent, 26 with two blanks, so it
    // just fits and is padded to column 26. "--rts-keying hold|driver" has 24, which makes 28, so
    // its help starts on the next line.
    std::string text = std::string(kIndent) + std::string(term);
    const std::string margin(kHelpColumn, ' ');
    // A term too long to leave two spaces before the help stands alone.
    if (text.size() + 2 > kHelpColumn)
        text += "\n" + margin;
    else
        text += std::string(kHelpColumn - text.size(), ' ');
    // The margin follows each line break within the help, and the final break is added on return.
    // A help text must not end in '\n' itself, or the entry would close with a line of blanks.
    for (const char c : help) {
        text += c;
        if (c == '\n') text += margin;
    }
    return text + "\n";
}

std::string CliOptionsUsage(CliScope scope) {
    std::string text;
    // Collects the terms still waiting for a help text. --since has none, so "--since T" is kept,
    // and --until makes it "--since T, --until T" before the entry is printed. Terms still waiting
    // after the last row are not printed, so the last option in a scope needs help of its own.
    std::string terms;
    for (const CliOption& option : CliOptionTable()) {
        if (!InScope(option, scope)) continue;
        terms += (terms.empty() ? "" : ", ") + Term(option);
        if (option.help.empty()) continue;
        text += UsageEntry(terms, option.help);
        terms.clear();
    }
    return text;
}

}  // namespace velmora
