// Every option of velmora-cli, declared once: its name, whether it takes a
// value, the value's placeholder and the help text, where it applies, and
// what a gang does with it. The parser, the usage text and a gang's station
// command lines are made from this table; the manual page is checked
// against it. (The picture-conversion options of convert and show are
// declared in logo/ConvertOptionsText.h.)
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class CliOptionId {
    kProtocol,
    kPort,
    kBaud,
    kAddress,
    kSwitch,
    kLogo,
    kLogoSha256,
    kReplyEnd,
    kRtsKeying,
    kAuto,
    kKeepGoing,
    kEvents,
    kListPorts,
    kTrace,
    kRecord,
    kHelp,
    kSince,
    kUntil,
    kStation,
    kResult,
    kCsv,
    kSummary,
    kBy,
    kLine,
    kLast,
    kAutoOptions,
    kForce,
    kQuiet,
    kName,
    kOrder,
    kCustomer,
    kNote,
    kQuantity,
    kConfirm,
    kJobFile,
    kJobCode,
    kLang,
};

enum class CliValue {
    kNone,      // a flag: --auto
    kRequired,  // --baud 9600 or --baud=9600
    kAttached,  // only as --trace=FILE; --trace alone is the option without it
};

// Where an option applies.
enum class CliScope {
    kWrite,    // writing boards (and --list-ports)
    kRecords,  // velmora-cli records
    kBoth,     // writing and records
    kPicture,  // convert and show
    kConvert,  // convert only
    kJob,      // job new
};

// What a gang does with an option it was given, for each of its stations.
enum class StationUse {
    kPassed,   // passed on as given, with its value
    kOwn,      // left out: every station is given its own
    kPerPort,  // --trace=FILE: FILE becomes one file per station (FILE-COMn)
};

struct CliOption {
    CliOptionId id;
    std::string_view name;   // "--baud"
    std::string_view alias;  // another name ("-h"), or empty
    CliValue value;
    std::string_view placeholder;  // "RATE" (kAttached: "FILE" of --trace[=FILE])
    // The usage text's lines for it, '\n' between them; empty: described
    // together with the option that follows (--since T, --until T).
    std::string help;
    CliScope scope;
    StationUse station;
};

// In the order of the usage text.
std::span<const CliOption> CliOptionTable();

// The option named name (or alias); nullptr for none.
const CliOption* FindCliOption(std::string_view name);

// The option with this id (every id has one).
const CliOption& CliOptionOf(CliOptionId id);

// The usage text's lines of the options that apply in scope, in table order:
// "  --baud RATE             MODBUS baud rate: ..." (the help at column 26,
// on a line of its own under a name longer than that allows).
std::string CliOptionsUsage(CliScope scope);

// "a, b or c" (conjunction "or"), "a and b".
std::string Enumeration(const std::vector<std::string>& words, std::string_view conjunction);

// "1200, 2400, 4800, 9600, 19200 or 38400".
std::string BaudRatesText();

// One entry of an option list as the usage texts lay it out.
std::string UsageEntry(std::string_view term, std::string_view help);

}  // namespace velmora
