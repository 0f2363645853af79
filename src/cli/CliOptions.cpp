#include "cli/CliOptions.h"

#include <cctype>
#include <optional>

#include "settings/WholeNumber.h"

namespace velmora {

const char* const kCliUsage =
    "Usage: velmora-cli [options]\n"
    "Writes the start-up logo into a display board, once or board after board.\n"
    "\n"
    "  --protocol modbus|hart  protocol (default: the one saved by the desktop tool, else modbus)\n"
    "  --port COMn | n         serial port (default: the one saved by the desktop tool)\n"
    "  --baud RATE             MODBUS baud rate: 1200, 2400, 4800, 9600, 19200 or 38400\n"
    "                          (default 9600; HART always uses 1200)\n"
    "  --address N             MODBUS device address 0-255 (default 1; HART uses polling\n"
    "                          address 0)\n"
    "  --switch on|off         start-up picture on (write the logo, then switch on) or off\n"
    "                          (only switch off); default on\n"
    "  --logo FILE             128x48 1-bit BMP (default: the one saved by the desktop tool)\n"
    "  --auto                  write board after board until SIGINT/SIGTERM or a board\n"
    "                          fails in a way that ends the run\n"
    "  --list-ports            list the COM ports present and free, one \"COMn<TAB>device\"\n"
    "                          a line (a port another program holds is not listed)\n"
    "  --help                  this text\n"
    "  Options also take the form --name=value.\n"
    "\n"
    "COM numbers: $VELMORA_PORTS/comN when VELMORA_PORTS names a directory, else\n"
    "COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31.\n"
    "config.ini beside the executable is read, never written: COMM_PARAM/PROTOCOL\n"
    "(0 MODBUS, 1 HART), COMM_PARAM/COMSTR1 (the COM number, digits only) and\n"
    "BMP_FILE/PATH stand in for --protocol, --port and --logo when these are left out.\n"
    "\n"
    "Output (UTF-8), one line per event on standard output, \"label: text\":\n"
    "  status:   grey banner (waiting for a board)    writing:  a board is being written\n"
    "  success:  green banner                         failure:  red banner, with the reason\n"
    "  progress: n/13 (switch on) or n/2 (switch off)\n"
    "  written:  the count of boards written (after the twelfth logo block)\n"
    "  result:   written | failed (code), the last line of a single write\n"
    "  boards written: N, failed: M, the last line of an --auto run\n"
    "A banner line is printed when the banner changes. Message boxes (\"message: ...\")\n"
    "and the failure prompt (\"prompt: ...\") go to standard error.\n"
    "With --auto, SIGINT or SIGTERM lets the board in hand be finished (\"stopping after\n"
    "the board in hand\"); a board that is not supported or write-protected does not end\n"
    "the run: take it away and plug in the next one.\n"
    "\n"
    "Exit status: 0 written (with --auto: stopped by a signal, see the last line for\n"
    "the counts); the write's result code when a board failed (2 request failed, 4\n"
    "communication error, 5 not supported, 6 write-protected, 9 no identification);\n"
    "1 a board that did not answer (HART) or a HART revision error; 3 the port cannot\n"
    "be opened; 10 or 11 the bitmap is not 128x48 or not 1 bit per pixel; 65 the bitmap\n"
    "cannot be read; 64 usage error.\n";

namespace {

bool ParseNumber(const std::string& text, int& value) {
    const std::optional<long> number = ParseWholeNumber(text, 0, 999'999'999);
    if (number) value = static_cast<int>(*number);
    return number.has_value();
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    CliOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        const auto flag = [&] {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            return true;
        };

        std::string text;
        int number = 0;
        if (name == "--help" || name == "-h") {
            if (!flag()) return std::nullopt;
            options.help = true;
        } else if (name == "--auto") {
            if (!flag()) return std::nullopt;
            options.automatic = true;
        } else if (name == "--list-ports") {
            if (!flag()) return std::nullopt;
            options.listPorts = true;
        } else if (name == "--protocol") {
            if (!value(text)) return std::nullopt;
            text = Lower(text);
            if (text == "modbus")
                options.protocol = 0;
            else if (text == "hart")
                options.protocol = 1;
            else {
                error = "--protocol must be modbus or hart, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (name == "--port") {
            if (!value(text)) return std::nullopt;
            std::string digits = Lower(text);
            if (digits.rfind("com", 0) == 0) digits = digits.substr(3);
            if (!ParseNumber(digits, number) || number < 1 || number > 255) {
                error = "--port must be COM1 to COM255 (or 1 to 255), not \"" + text + "\"";
                return std::nullopt;
            }
            options.port = number;
        } else if (name == "--baud") {
            if (!value(text)) return std::nullopt;
            if (!ParseNumber(text, number) ||
                (number != 1200 && number != 2400 && number != 4800 && number != 9600 &&
                 number != 19200 && number != 38400)) {
                error =
                    "--baud must be 1200, 2400, 4800, 9600, 19200 or 38400, not \"" + text + "\"";
                return std::nullopt;
            }
            options.baud = number;
        } else if (name == "--address") {
            if (!value(text)) return std::nullopt;
            if (!ParseNumber(text, number) || number > 255) {
                error = "--address must be a number from 0 to 255, not \"" + text + "\"";
                return std::nullopt;
            }
            options.address = number;
        } else if (name == "--switch") {
            if (!value(text)) return std::nullopt;
            text = Lower(text);
            if (text == "on")
                options.displaySwitch = 1;
            else if (text == "off")
                options.displaySwitch = 0;
            else {
                error = "--switch must be on or off, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (name == "--logo") {
            if (!value(text)) return std::nullopt;
            if (text.empty()) {
                error = "--logo needs a file name";
                return std::nullopt;
            }
            options.logo = text;
        } else {
            error = "unknown option \"" + args[i] + "\"";
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace velmora
