// velmora-board-sim: a simulated display board on a pseudo-terminal, for the
// bench without hardware and for the tests of the tool.
//
// Control on standard input, one command a line, each answered with one line
// ("ok ..." or "error ..."); events as lines on standard output. The end of
// standard input ends the simulator, as do "quit", SIGINT and SIGTERM.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DescriptorWait.h"
#include "platform/StandardInput.h"
#include "platform/TerminationSignals.h"
#include "settings/WholeNumber.h"
#include "sim/Board.h"
#include "sim/HartBoard.h"
#include "sim/LogoAssembler.h"
#include "sim/ModbusBoard.h"
#include "sim/SimLine.h"

namespace {

using namespace velmora;

// Also the status when a --board command is refused, not only for a bad option.
constexpr int kExitUsage = 64;
constexpr int kExitFailure = 1;

// Keep this in step with the code: ParseOptions takes the options, CommandLoop::Answer the
// commands, and CharacterTimeUs holds the default speeds named here.
const char* const kUsage = R"(usage: velmora-board-sim --protocol modbus|hart --link PATH [options]

A simulated display board on a pseudo-terminal. The tool opens PATH (a symbolic
link to the pseudo-terminal) as its serial port.

options:
  --protocol modbus|hart  the board's protocol (required)
  --link PATH             where to link the pseudo-terminal (required)
  --baud N                line speed at which bytes travel both ways (MODBUS 9600 8N1,
                          HART 1200 8O1 by default)
  --no-pacing             pass bytes at once instead of at the line's speed
  --logo-out FILE         write each completed logo to FILE (PNG when FILE ends
                          in .png, else a binary PBM)
  --show                  print each completed logo as the board shows it, as
                          velmora-cli show prints a logo (24 lines of half blocks)
  --board "CMD"           a board command given before the board starts
                          (repeatable), e.g. --board "type 970"
  --help                  this text

commands on standard input (one a line, each answered "ok ..." or "error ..."):
  remove | insert         take the board off the fixture, put it back
  lose-adapter            the USB adapter pulled: the port goes away
  restore-adapter         the adapter back, at the same path
  noise HEX HEX ...       these bytes before the next reply
  pause AFTER_BYTES MS    a pause of MS ms after AFTER_BYTES bytes of the next reply
  status                  the state of board and line
  quit                    end the simulator
  anything else goes to the board (its own commands and faults)

events on standard output: "ready PATH", "identified", "logo complete",
"logo written to FILE", "switch VALUE".

The simulator ends at the end of standard input: a script that runs it in the
background must keep its standard input open (for example from a fifo or
"sleep infinity |"). It ends on SIGINT and SIGTERM too, removing its link.
Exit status: 0, 64 for a usage error, 1 when the line cannot be set up.
)";

// Filled by ParseOptions and read-only afterwards. An empty string means the option was not given.
struct Options {
    std::string protocol;
    std::string link;
    // 0 means not given, and CharacterTimeUs then takes the protocol's own speed. It cannot clash
    // with a real value, since --baud accepts nothing below 50.
    int baud = 0;
    bool pacing = true;
    std::string logoOut;
    bool show = false;
    std::vector<std::string> boardCommands;
    bool help = false;
};

// Every line on stdout comes whole, from the command loop or the board's
// thread, and leaves at once for whoever reads the pipe.
class Output {
  public:
    // Adds the newline itself. The lock covers text and newline together, so a line from another
    // thread cannot land between them.
    void Line(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // Writes the text as it is, for a picture of several lines that must stay in one piece; no
    // newline is added.
    void Text(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }

  private:
    std::mutex mutex_;
};

// Prints to stderr, so that a script reading events from stdout does not see it, and hands back
// the exit status for the caller to return.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "velmora-board-sim: %s\nTry 'velmora-board-sim --help'.\n", what.c_str());
    return kExitUsage;
}

// Returns an error text, or nothing when the options are usable.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it again as an option: "--link --show" makes "--show" the path. Without a next
        // argument, out stays as it was.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--protocol") {
            if (!value(options.protocol)) return "--protocol needs a value (modbus or hart)";
            if (options.protocol != "modbus" && options.protocol != "hart")
                return "unknown protocol '" + options.protocol + "' (modbus or hart)";
        } else if (arg == "--link") {
            if (!value(options.link) || options.link.empty()) return "--link needs a path";
        } else if (arg == "--baud") {
            if (!value(text)) return "--baud needs a number";
            // The lower bound keeps the divisor in CharacterTimeUs above zero. The upper one fits
            // an int and still gives 3 us a character, so a paced line is not rounded down to 0,
            // which would mean no pacing.
            const std::optional<std::int64_t> baud = ParseWholeNumber(text, 50, 4'000'000);
            if (!baud) return "bad baud rate '" + text + "'";
            options.baud = static_cast<int>(*baud);
        } else if (arg == "--no-pacing") {
            options.pacing = false;
        } else if (arg == "--logo-out") {
            if (!value(options.logoOut) || options.logoOut.empty())
                return "--logo-out needs a file name";
        } else if (arg == "--show") {
            options.show = true;
        } else if (arg == "--board") {
            if (!value(text)) return "--board needs a command";
            options.boardCommands.push_back(text);
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    // Comes before the checks for required options so that --help works alone. A bad argument
    // found in the loop is still reported, even next to --help.
    if (options.help) return std::nullopt;
    if (options.protocol.empty()) return "--protocol is required (modbus or hart)";
    if (options.link.empty()) return "--link is required";
    return std::nullopt;
}

// Microseconds per character: MODBUS 8N1 is 10 bits, HART 8O1 11 bits.
int CharacterTimeUs(const Options& options) {
    if (!options.pacing) return 0;
    const bool hart = options.protocol == "hart";
    const int bits = hart ? 11 : 10;
    const int baud = options.baud > 0 ? options.baud : (hart ? 1200 : 9600);
    // Adding half the divisor rounds to the nearest microsecond: at 9600 baud, 10004800 / 9600
    // gives 1042 (exactly 1041.67), and HART at 1200 gives 9167.
    return static_cast<int>((1'000'000LL * bits + baud / 2) / baud);
}

// The size test must come first: with a text shorter than the tail the unsigned subtraction would
// wrap and compare would throw.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Called from the board's event handler. It rebuilds the picture from the event's bytes, then
// reports in a fixed order: completion, the picture if wanted, the file's outcome. Each output
// takes the lock separately, so the answer to a command may appear between them.
void ReportLogo(const sim::BoardEvent& event, const Options& options, Output& out) {
    out.Line("logo complete");
    sim::LogoAssembler logo;
    for (int offset = 0; offset < sim::LogoAssembler::kFrameSize;
         offset += sim::LogoAssembler::kBlockSize)
        logo.PutBlock(offset, event.logo.data() + offset);
    if (options.show) out.Text(logo.TextArt());
    if (options.logoOut.empty()) return;
    // Just these two spellings choose PNG; another ending, ".Png" included, gives a PBM.
    const bool png = EndsWith(options.logoOut, ".png") || EndsWith(options.logoOut, ".PNG");
    const bool written = png ? logo.WritePng(options.logoOut) : logo.WritePbm(options.logoOut);
    // A failed write is reported as a line and the simulator carries on.
    out.Line(written ? "logo written to " + options.logoOut
                     : "error cannot write logo to " + options.logoOut);
}

bool ParseHexByte(const std::string& text, std::uint8_t& value) {
    std::string digits = text;
    // Needs more than two characters, so a bare "0x" keeps its x and is refused below, while
    // "0x1F" becomes "1F" and gives 31.
    if (digits.size() > 2 && (digits.compare(0, 2, "0x") == 0 || digits.compare(0, 2, "0X") == 0))
        digits.erase(0, 2);
    if (digits.empty() || digits.size() > 2) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 16);
    // strtoul stops at the first character that is not a hex digit, so "1g" leaves end on the g
    // and is refused. value is written only on success.
    if (*end != '\0') return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

// Turns one input line into one answer, which Run prints. Commands about the fixture, adapter and
// line faults go to the SimLine, unknown words to the board. It holds references only, so both
// objects must outlive it.
class CommandLoop {
  public:
    CommandLoop(sim::SimLine& line, sim::Board& board) : line_(line), board_(board) {}

    // The answer to one command line; quit is set for "quit".
    std::string Answer(const std::string& text, bool& quit) {
        // Splitting at white space ignores leading blanks.
        std::istringstream words(text);
        std::string command;
        words >> command;
        if (command == "quit") {
            quit = true;
            return "ok quit";
        }
        if (command == "remove") {
            line_.SetBoardPresent(false);
            return "ok board removed";
        }
        if (command == "insert") {
            line_.SetBoardPresent(true);
            return "ok board inserted";
        }
        if (command == "lose-adapter") {
            line_.LoseAdapter();
            return "ok adapter lost";
        }
        if (command == "restore-adapter") {
            // A SysError tests true when it carries an error.
            if (platform::SysError e = line_.RestoreAdapter())
                return "error cannot restore the adapter: " + e.Text();
            return "ok adapter restored at " + line_.LinkPath();
        }
        if (command == "noise") {
            std::vector<std::uint8_t> noise;
            // The whole list is parsed before the line is touched, so one bad word leaves the
            // noise already waiting there unchanged.
            for (std::string word; words >> word;) {
                std::uint8_t b = 0;
                if (!ParseHexByte(word, b)) return "error noise: '" + word + "' is not a hex byte";
                noise.push_back(b);
            }
            if (noise.empty()) return "error noise needs at least one hex byte";
            // Counted before the move, after which the vector's size can no longer be relied on.
            const std::size_t count = noise.size();
            line_.NoiseBeforeNextReply(std::move(noise));
            return "ok " + std::to_string(count) + " noise bytes before the next reply";
        }
        if (command == "pause") {
            // extra exists to catch a word too many: "pause 5 20 30" puts "30" there and is
            // refused.
            std::string afterText, msText, extra;
            words >> afterText >> msText >> extra;
            const std::optional<std::int64_t> after = ParseWholeNumber(afterText, 0, 1'000'000);
            // Starts at 1 because a pause of 0 means no pause to the line.
            const std::optional<std::int64_t> ms = ParseWholeNumber(msText, 1, 600'000);
            if (!after || !ms || !extra.empty())
                return "error pause needs AFTER_BYTES MS (bytes 0 or more, ms 1 or more)";
            line_.PauseInNextReply(static_cast<std::size_t>(*after), static_cast<int>(*ms));
            return "ok pause of " + msText + " ms after " + afterText + " bytes of the next reply";
        }
        if (command == "status") {
            return std::string("ok board ") + (line_.BoardPresent() ? "present" : "removed") +
                   ", adapter " + (line_.AdapterPresent() ? "present" : "lost") + ", link " +
                   line_.LinkPath();
        }
        std::string reply;
        // The board gets the full line, command word included. The words handled above never reach
        // it from here, so a board command of the same name could not be given on standard input.
        if (board_.Command(text, reply)) return reply.empty() ? "ok" : "ok " + reply;
        return reply.empty() ? "error unknown command: " + text : "error " + reply;
    }

  private:
    sim::SimLine& line_;
    sim::Board& board_;
};

// Sets up in a strict order: board commands, event handler, line, board, and only then "ready". A
// failure on the way returns its status; once the loop runs, every way out of it leads to the same
// shutdown and status 0.
int Run(const Options& options) {
    Output out;
    const platform::ManualResetEvent& terminate = platform::WatchTerminationSignals();

    std::unique_ptr<sim::Board> board =
        options.protocol == "hart" ? sim::MakeHartBoard() : sim::MakeModbusBoard();
    // Runs before the handler is set and before the link is made, so a refused command ends the
    // program with nothing to undo on the line.
    for (const std::string& command : options.boardCommands) {
        std::string reply;
        if (!board->Command(command, reply))
            return UsageError("--board \"" + command +
                              "\": " + (reply.empty() ? "unknown board command" : reply));
    }
    // Set before Start so that no event of the running board is missed. It captures out and
    // options by reference; both live until the board has been stopped.
    board->onEvent = [&out, &options](const sim::BoardEvent& event) {
        switch (event.kind) {
            case sim::BoardEvent::Kind::Identified:
                out.Line("identified");
                break;
            case sim::BoardEvent::Kind::LogoComplete:
                ReportLogo(event, options, out);
                break;
            case sim::BoardEvent::Kind::SwitchWritten:
                out.Line("switch " + std::to_string(event.value));
                break;
        }
    };

    sim::SimLine line;
    if (platform::SysError e = line.Start(options.link, CharacterTimeUs(options))) {
        std::fprintf(stderr, "velmora-board-sim: cannot set up the line at %s: %s\n",
                     options.link.c_str(), e.Text().c_str());
        return kExitFailure;
    }
    if (!board->Start(line)) {
        std::fprintf(stderr, "velmora-board-sim: the board did not start\n");
        line.Stop();
        return kExitFailure;
    }
    // Printed only once line and board are both running, so a script may open the path as soon as
    // it reads this.
    out.Line("ready " + options.link);

    CommandLoop commands(line, *board);
    platform::StandardInput input;
    bool quit = false;
    while (!quit) {
        std::array<platform::DescriptorWatch, 2> watches;
        watches[0].fd = terminate.Fd();
        watches[1].fd = input.Fd();
        bool failed = false;
        platform::WaitReadableUntil(watches, -1, &failed);
        // Termination is checked ahead of input, so commands that arrived in the same wake-up go
        // unanswered. A failed wait ends the simulator too, instead of spinning.
        if (failed || watches[0].readable) break;
        // A pipe whose writer has closed can report a hang-up with nothing to read; ReadLines must
        // still run then to notice the end.
        if (!watches[1].readable && !watches[1].hungUp) continue;
        std::vector<std::string> lines;
        bool ended = false;
        // A read that fails counts as the end of input. Lines it did deliver are still answered
        // below before the loop is left.
        if (input.ReadLines(lines, ended)) ended = true;
        for (const std::string& text : lines) {
            // Blank lines get no answer, so a script that pairs commands with answers must not
            // count them.
            if (text.find_first_not_of(" \t") == std::string::npos) continue;
            out.Line(commands.Answer(text, quit));
            // Lines read together with "quit" but after it are dropped.
            if (quit) break;
        }
        if (ended) break;
    }

    // The board goes first because it reads the socket that line.Stop() closes.
    board->Stop();
    line.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (std::optional<std::string> error = ParseOptions(argc, argv, options))
        return UsageError(*error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Run(options);
}
