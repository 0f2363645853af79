// velmora-cli's option table against what is made from it and what is
// written about it: a gang's station command lines, velmora-cli --help, the
// manual pages' option lists and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "cli/CliOptionTable.h"
#include "cli/CliOptions.h"
#include "cli/StationArgs.h"
#include "logo/ConvertOptionsText.h"
#include "write/ExitStatus.h"

using namespace velmora;
using namespace velmora::test;
using Lines = std::vector<std::string>;

namespace {

const Lines kStationOwn = {"--keep-going", "--events", "--port", "COM4"};

Lines WithStationOwn(Lines args) {
    args.insert(args.end(), kStationOwn.begin(), kStationOwn.end());
    return args;
}

bool ForWriting(const CliOption& option) {
    return option.scope == CliScope::kWrite || option.scope == CliScope::kBoth;
}

// Runs a program to its end; its standard output.
std::string OutputOf(const std::string& program, const Lines& args) {
    Child child(program);
    EXPECT_TRUE(child.Start(program, args));
    std::string text;
    for (const std::string& line : child.Rest(kStartMs))
        text += line + "\n";
    EXPECT_EQ(child.Exit(kStartMs), 0);
    return text;
}

std::string ManPage(const std::string& name) {
    return ReadFile(std::string(VELMORA_SOURCE_DIR) + "/packaging/" + name);
}

// A macro line of a manual page as the words it shows: ".BI \-\-baud " RATE""
// is "--baud RATE". .B and .I put spaces between their arguments, the
// alternating macros (.BR, .BI, ...) none.
std::string ShownText(const std::string& line) {
    std::string macro = line.substr(0, line.find(' '));
    std::string rest = line.size() > macro.size() ? line.substr(macro.size() + 1) : "";
    std::vector<std::string> args;
    std::string arg;
    bool quoted = false;
    bool any = false;
    for (const char c : rest) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
            any = true;
        }
    }
    if (any) args.push_back(arg);
    std::string text;
    const bool spaced = macro == ".B" || macro == ".I";
    for (const std::string& a : args)
        text += (spaced && !text.empty() ? " " : "") + a;
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The terms (the line after each .TP) of a section of a manual page.
Lines SectionTerms(const std::string& page, const std::string& section) {
    std::istringstream in(page);
    std::string line;
    bool inSection = false;
    bool term = false;
    Lines terms;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) inSection = line == ".SH " + section;
        if (!inSection) continue;
        if (term) terms.push_back(ShownText(line));
        term = line == ".TP";
    }
    return terms;
}

// An option as a manual page's term shows it.
struct ShownOption {
    bool value = false;     // followed by a value: "--baud RATE"
    bool attached = false;  // "--trace[=FILE]"
};

// The options named in the terms: "--since T, --until T" names two, each
// with a value; "--fit | --fill" two flags.
std::map<std::string, ShownOption> ShownOptions(const Lines& terms) {
    std::map<std::string, ShownOption> options;
    for (const std::string& term : terms) {
        std::istringstream in(std::regex_replace(term, std::regex(","), " "));
        Lines words{std::istream_iterator<std::string>(in), {}};
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (word.rfind("--", 0) != 0) continue;
            const std::size_t bracket = word.find("[=");
            ShownOption shown;
            shown.attached = bracket != std::string::npos;
            shown.value = shown.attached || (i + 1 < words.size() && words[i + 1] != "|" &&
                                             words[i + 1].rfind("--", 0) != 0);
            options[word.substr(0, bracket)] = shown;
        }
    }
    return options;
}

// The whole numbers in a text.
std::set<int> Numbers(const std::string& text) {
    std::set<int> numbers;
    const std::regex number(R"(\b\d+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.insert(std::stoi(it->str()));
    return numbers;
}

std::set<int> Codes(std::span<const ExitStatus> statuses) {
    std::set<int> codes;
    for (const ExitStatus status : statuses)
        codes.insert(ExitCode(status));
    return codes;
}

// The paragraphs of a usage text that begin with head, up to a blank line.
std::string Paragraphs(const std::string& text, const std::string& head) {
    std::string found;
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
        found += text.substr(at, text.find("\n\n", at) - at) + "\n";
    return found;
}

}  // namespace

// Every option is passed on to a station with its value, or left out with
// it, whatever the value looks like: a value that is itself the name of an
// option the station is given as its own stays the value.
TEST(CliOptionTable, EveryOptionReachesTheStationsIntactOrNotAtAll) {
    for (const CliOption& option : CliOptionTable()) {
        if (!ForWriting(option)) continue;
        const std::string name(option.name);
        SCOPED_TRACE(name);
        Lines given;
        if (option.value == CliValue::kRequired) {
            given = {name, "--events"};
        } else if (option.value == CliValue::kAttached) {
            given = {name, name + "=/tmp/a.b/line.trace"};
        } else {
            given = {name};
        }
        Lines passed;
        switch (option.station) {
            case StationUse::kPassed:
                passed = given;
                break;
            case StationUse::kOwn:
                break;
            case StationUse::kPerPort:
                passed = {name, name + "=/tmp/a.b/line-COM4.trace"};
                break;
        }
        Lines args = {"--port", "COM3"};
        args.insert(args.end(), given.begin(), given.end());
        args.insert(args.end(), {"--auto", "--port", "COM5"});
        passed.push_back("--auto");
        EXPECT_EQ(StationArgs(args, 4), WithStationOwn(passed));
        if (option.value == CliValue::kRequired) {
            const std::string attached = name + "=--events";
            EXPECT_EQ(
                StationArgs({attached}, 4),
                WithStationOwn(option.station == StationUse::kOwn ? Lines{} : Lines{attached}));
        }
    }
}

// The stations of a gang given every option the table passes on take each
// of them as the gang did.
TEST(CliOptionTable, AStationParsesItsCommandLineAsTheGangDid) {
    const Lines gang = {"--auto",         "--protocol",   "modbus",  "--port",   "COM3",
                        "--baud=19200",   "--address",    "7",       "--switch", "on",
                        "--logo",         "--port",       "--port",  "COM5",     "--reply-end",
                        "length",         "--rts-keying", "driver",  "--events", "--keep-going",
                        "--trace=/tmp/t", "--record",     "x.sqlite"};
    std::string error;
    const auto gangOptions = ParseCliOptions(gang, error);
    ASSERT_TRUE(gangOptions) << error;
    const auto station = ParseCliOptions(StationArgs(gang, 4), error);
    ASSERT_TRUE(station) << error;
    EXPECT_EQ(station->ports, std::vector<int>{4});
    EXPECT_EQ(station->logo, "--port");
    EXPECT_EQ(station->baud, 19200);
    EXPECT_EQ(station->address, gangOptions->address);
    EXPECT_EQ(station->replyEnd, gangOptions->replyEnd);
    EXPECT_EQ(station->rtsKeying, gangOptions->rtsKeying);
    EXPECT_EQ(station->record, gangOptions->record);
    EXPECT_EQ(station->trace, "/tmp/t-COM4");
    EXPECT_TRUE(station->automatic && station->keepGoing && station->events);
}

// An option belongs where the table says: records' own with records only,
// a write's never with records, convert's never outside it.
TEST(CliOptionTable, AnOptionGivenWhereItDoesNotApplyIsAUsageError) {
    struct Case {
        Lines args;
        const char* says;
    } cases[] = {
        {{"--csv"}, "belong to \"velmora-cli records\""},
        {{"--since", "2026-12-15"}, "belong to \"velmora-cli records\""},
        {{"records", "--port", "COM3"}, "records takes only"},
        {{"records", "--auto"}, "records takes only"},
        {{"--force"}, "unknown option \"--force\""},
        {{"records", "--auto-options"}, "unknown option"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCliOptions(c.args, error).has_value()) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(ParseCliOptions({"records", "--record", "x.sqlite", "--help"}, error).has_value())
        << error;
}

// velmora-cli --help lists every option of the tables (convert's and show's
// conversion options among them); the manual page lists every one, in the
// section of its command, with a value where it takes one, and no option the
// tables lack.
TEST(CliOptionTable, HelpAndManualPageListEveryOptionAndNoOther) {
    const std::string help = OutputOf(VELMORA_CLI, {"--help"});
    const std::string page = ManPage("velmora-cli.1");
    const std::map<CliScope, std::string> sections = {
        {CliScope::kWrite, "OPTIONS"},    {CliScope::kBoth, "OPTIONS"},
        {CliScope::kRecords, "RECORDS"},  {CliScope::kPicture, "PICTURES"},
        {CliScope::kConvert, "PICTURES"}, {CliScope::kJob, "JOBS"},
    };
    std::map<std::string, std::map<std::string, ShownOption>> shown;
    for (const auto& [scope, section] : sections)
        shown[section] = ShownOptions(SectionTerms(page, section));
    ASSERT_FALSE(shown["OPTIONS"].empty());

    for (const CliOption& option : CliOptionTable()) {
        const std::string name(option.name);
        SCOPED_TRACE(name);
        const std::regex listed("(\n  |, )" + name + "[ \n\\[]");
        EXPECT_TRUE(std::regex_search(help, listed)) << "not in --help";
        const std::string& section = sections.at(option.scope);
        const auto found = shown[section].find(name);
        ASSERT_NE(found, shown[section].end()) << "not in the manual page's " << section;
        EXPECT_EQ(found->second.value, option.value != CliValue::kNone);
        EXPECT_EQ(found->second.attached, option.value == CliValue::kAttached);
    }
    // The conversion's flags, with convert's and show's own.
    std::map<std::string, bool> conversion;
    for (const logo::ConvertFlag& flag : logo::ConvertFlags())
        conversion[flag.name] = !flag.placeholder.empty();
    for (const auto& [name, value] : conversion) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::regex_search(help, std::regex("\n  " + name + "[ \n]")))
            << "not in --help";
        const auto found = shown["PICTURES"].find(name);
        ASSERT_NE(found, shown["PICTURES"].end()) << "not in the manual page's PICTURES";
        EXPECT_EQ(found->second.value, value);
    }
    for (const char* section : {"OPTIONS", "RECORDS", "PICTURES", "JOBS"})
        for (const auto& [name, how] : shown[section])
            EXPECT_TRUE(FindCliOption(name) != nullptr || conversion.count(name))
                << name << " of " << section;
}

// Every status velmora-cli ends with is explained by --help and by the
// manual page's EXIT STATUS, which explains no other; so for velmora.
TEST(CliOptionTable, EveryExitStatusIsExplainedInTheHelpAndTheManualPage) {
    const std::string help = OutputOf(VELMORA_CLI, {"--help"});
    const std::set<int> explained = Numbers(Paragraphs(help, "Exit status"));
    for (const int code : Codes(kCliExitStatuses))
        EXPECT_TRUE(explained.count(code)) << code << " not in --help's exit statuses";
    std::string terms;
    for (const std::string& term : SectionTerms(ManPage("velmora-cli.1"), "EXIT STATUS"))
        terms += term + "\n";
    EXPECT_EQ(Numbers(terms), Codes(kCliExitStatuses));

    terms.clear();
    for (const std::string& term : SectionTerms(ManPage("velmora.1"), "EXIT STATUS"))
        terms += term + "\n";
    EXPECT_EQ(Numbers(terms), Codes(kDesktopExitStatuses));
    if (std::string(VELMORA_GUI).empty()) return;
    const std::set<int> desktop =
        Numbers(Paragraphs(OutputOf(VELMORA_GUI, {"--help"}), "Exit status"));
    EXPECT_EQ(desktop, Codes(kDesktopExitStatuses));
}
