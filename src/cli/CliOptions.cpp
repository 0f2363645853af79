#include "cli/CliOptions.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "procedures/ModbusAddress.h"
#include "settings/WholeNumber.h"
#include "write/ExitStatus.h"
#include "write/LineDefaults.h"
#include "write/WriteJob.h"

#include "records/RecordFilter.h"

namespace velmora {

const char* const kCliUsage =
    "Usage: velmora-cli [options]\n"
    "       velmora-cli --auto --port COMa --port COMb ... [options]   (a gang)\n"
    "       velmora-cli records [--since T] [--until T] [--station S] [--result R]\n"
    "                           [--csv | --summary [--by port]] [--record TARGET]\n"
    "Writes the start-up logo into a display board, once or board after board; every\n"
    "board is recorded. \"records\" lists the record.\n"
    "\n"
    "  --protocol modbus|hart  protocol (default: the one saved by the desktop tool, else modbus)\n"
    "  --port COMn | n         serial port (default: the one saved by the desktop tool);\n"
    "                          given more than once (with --auto): a gang, see below\n"
    "  --baud RATE             MODBUS baud rate: 1200, 2400, 4800, 9600, 19200 or 38400\n"
    "                          (default 9600; HART always uses 1200)\n"
    "  --address N             MODBUS device address 1-247 (default 1; HART uses polling\n"
    "                          address 0)\n"
    "  --switch on|off         start-up picture on (write the logo, then switch on) or off\n"
    "                          (only switch off); default on\n"
    "  --logo FILE             128x48 1-bit BMP (default: the one saved by the desktop tool)\n"
    "  --logo-sha256 HEX       write only if the logo's 768-byte frame has this SHA-256 (as\n"
    "                          the record's logo_sha256 holds it); a logo file changed since\n"
    "                          is refused (status 65). The gang window starts its stations\n"
    "                          so, so that they write the logo it shows\n"
    "  --reply-end gap|length  MODBUS: a reply is complete after 60 ms of silence (gap, the\n"
    "                          default) or at its last byte, once its length and CRC show\n"
    "                          it whole (length: faster; try it on the board type first)\n"
    "  --rts-keying hold|driver\n"
    "                          MODBUS: RTS keyed by the tool (hold, the default) or by the\n"
    "                          serial driver's RS-485 mode where it has one (driver; where\n"
    "                          the driver refuses, a notice says so and the tool keys RTS)\n"
    "  --auto                  write board after board until SIGINT/SIGTERM or a board\n"
    "                          fails in a way that ends the run\n"
    "  --keep-going            with --auto: a failed board does not end the run; it is\n"
    "                          reported, and once it has been taken off the fixture the\n"
    "                          run goes on with the next board (a failed board is never\n"
    "                          written again unless it is taken off and put back)\n"
    "  --events                JSON Lines on standard output in place of the lines below\n"
    "                          (\"Events\")\n"
    "  --list-ports            list the COM ports present and free, one \"COMn<TAB>device\"\n"
    "                          a line (a port another program holds is not listed)\n"
    "  --trace[=FILE]          print every frame sent and received, one line each (time\n"
    "                          in ms since the start, device, TX/RX, bytes in hex, a short\n"
    "                          decode), to standard error or to FILE (appended to, each\n"
    "                          run under a line with the UTC time it started)\n"
    "  --record TARGET         where boards are recorded: a PostgreSQL URL\n"
    "                          (postgresql://user@host/db, postgresql:///db?host=/socket/dir)\n"
    "                          shared by several benches, with records.sqlite as the\n"
    "                          outbox while the server cannot be reached; or a SQLite file\n"
    "                          in place of records.sqlite (default: RECORDS/DATABASE of\n"
    "                          config.ini, else records.sqlite beside config.ini)\n"
    "  --help                  this text\n"
    "  Options also take the form --name=value.\n"
    "\n"
    "records: the boards recorded in the bench's SQLite file (records.sqlite, or the file\n"
    "--record names; with a PostgreSQL target, this bench's own rows in records.sqlite):\n"
    "  --since T, --until T    UTC times as recorded (2026-12-15T08:30:00.000Z) or a\n"
    "                          prefix (2026-12-15, 2026-12-15T08); --until takes in every\n"
    "                          time that begins with it, so a day means the whole day\n"
    "  --station NAME          one bench (RECORDS/STATION of config.ini, else host name)\n"
    "  --result R              written, failed, or a result code (2, 5, 6, 9, ...)\n"
    "  --csv                   every column as CSV (UTF-8) on standard output\n"
    "  --summary               boards written and failed per day and station\n"
    "  --by port               with --summary: per day, station and COM port\n"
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
    "  written          \"count\": the count of boards written\n"
    "  board            a board's end: \"result\" (the result code), \"written\" true|false,\n"
    "                   \"counted\", \"duration_ms\", \"protocol\"; MODBUS \"board_type\", HART\n"
    "                   \"unique_address\" (ten hex digits) and \"revision\", where known\n"
    "  prompt, message  \"text\": the failure prompt, any other message box\n"
    "  notice           \"text\": a line for the operator's log\n"
    "  waiting_removal  (--keep-going) the failed board must be taken off first\n"
    "  port_lost, port_back   the serial device went away, is back and reopened\n"
    "  stopping         a stop request: the board in hand is finished first\n"
    "  error            \"text\": why the run cannot start (a port: its device and the\n"
    "                   cause, then exit status 3; the logo refused: 10, 11, 65, 66)\n"
    "  end              \"written\", \"failed\" (and \"result\" for a single write): the\n"
    "                   last line of a run that ended normally\n"
    "\n"
    "Gang: --auto with several --port writes a board on each port at once, one\n"
    "station per port, each a child velmora-cli --auto --keep-going --events. Lines\n"
    "are prefixed with the COM name (\"COM4 progress: 3/13\"); with --events the\n"
    "stations' objects are passed through, with \"station_lost\" (\"text\",\n"
    "\"exit_status\") for a station that stopped unexpectedly, before it a \"board\" with\n"
    "\"lost\": true and result 12 for a board it was writing, and \"gang_end\"\n"
    "(\"written\", \"failed\", \"stations\") last. SIGINT or SIGTERM: every station\n"
    "finishes its board in hand, then a table per station (written, failed, last\n"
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
    "cannot be read (or is not the one --logo-sha256 names); 66 the logo file does not\n"
    "exist (named with its absolute path), or (records) no record file to list; 64 usage\n"
    "error; 70 (a gang) a station stopped unexpectedly.\n";

std::string SettingsUsage(const std::string& configPath, bool besideExecutable) {
    return "\nconfig.ini here: " + configPath +
           (besideExecutable ? " (beside the executable)\n" : " (the user's settings)\n");
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "velmora-cli: %s\n(see velmora-cli --help)\n", error.c_str());
    return ExitCode(ExitStatus::kUsage);
}

namespace {

bool ParseNumber(const std::string& text, int& value) {
    const std::optional<std::int64_t> number = ParseWholeNumber(text, 0, 999'999'999);
    if (number) value = static_cast<int>(*number);
    return number.has_value();
}

// "1200, 2400, ... or 38400".
std::string BaudRatesText() {
    std::string text;
    for (std::size_t i = 0; i < kModbusBaudRates.size(); ++i) {
        if (i > 0) text += i + 1 < kModbusBaudRates.size() ? ", " : " or ";
        text += std::to_string(kModbusBaudRates[i]);
    }
    return text;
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
    std::size_t first = 0;
    if (!args.empty() && args[0] == "records") {
        options.listRecords = true;
        first = 1;
    }
    bool writeOption = false;
    bool byGiven = false;
    bool recordsOption = false;
    for (std::size_t i = first; i < args.size(); ++i) {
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
        const bool forRecords = name == "--since" || name == "--until" || name == "--station" ||
                                name == "--result" || name == "--csv" || name == "--summary" ||
                                name == "--by";
        const bool forBoth = name == "--help" || name == "-h" || name == "--record";
        if (forRecords) recordsOption = true;
        if (!forRecords && !forBoth) writeOption = true;
        if (name == "--help" || name == "-h") {
            if (!flag()) return std::nullopt;
            options.help = true;
        } else if (name == "--auto") {
            if (!flag()) return std::nullopt;
            options.automatic = true;
        } else if (name == "--keep-going") {
            if (!flag()) return std::nullopt;
            options.keepGoing = true;
        } else if (name == "--events") {
            if (!flag()) return std::nullopt;
            options.events = true;
        } else if (name == "--list-ports") {
            if (!flag()) return std::nullopt;
            options.listPorts = true;
        } else if (name == "--trace") {
            if (inlineValue && inlineValue->empty()) {
                error = "--trace=FILE needs a file name";
                return std::nullopt;
            }
            options.trace = inlineValue.value_or("");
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
            options.ports.push_back(number);
        } else if (name == "--baud") {
            if (!value(text)) return std::nullopt;
            if (!ParseNumber(text, number) || !IsModbusBaudRate(number)) {
                error = "--baud must be " + BaudRatesText() + ", not \"" + text + "\"";
                return std::nullopt;
            }
            options.baud = number;
        } else if (name == "--address") {
            if (!value(text)) return std::nullopt;
            const std::optional<std::uint8_t> address = ParseModbusAddress(text);
            if (!address) {
                error = "--address must be a whole number from " +
                        std::to_string(kModbusAddressMin) + " to " +
                        std::to_string(kModbusAddressMax) + ", not \"" + text + "\"";
                return std::nullopt;
            }
            options.address = *address;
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
        } else if (name == "--logo-sha256") {
            if (!value(text)) return std::nullopt;
            text = Lower(text);
            if (text.size() != 64 ||
                text.find_first_not_of("0123456789abcdef") != std::string::npos) {
                error = "--logo-sha256 must be 64 hex digits, not \"" + text + "\"";
                return std::nullopt;
            }
            options.logoSha256 = text;
        } else if (name == "--reply-end") {
            if (!value(text)) return std::nullopt;
            options.replyEnd = modbus::ReplyEndRuleNamed(text);
            if (!options.replyEnd) {
                error = "--reply-end must be gap or length, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (name == "--rts-keying") {
            if (!value(text)) return std::nullopt;
            options.rtsKeying = modbus::RtsKeyingNamed(text);
            if (!options.rtsKeying) {
                error = "--rts-keying must be hold or driver, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (name == "--record") {
            if (!value(text)) return std::nullopt;
            if (text.empty()) {
                error = "--record needs a PostgreSQL URL or a file name";
                return std::nullopt;
            }
            options.record = text;
        } else if (name == "--since" || name == "--until") {
            if (!value(text)) return std::nullopt;
            if (!records::IsRecordTime(text)) {
                error = name + " must be a UTC time like 2026-12-15T08:30 or a day like " +
                        "2026-12-15, not \"" + text + "\"";
                return std::nullopt;
            }
            (name == "--since" ? options.filter.since : options.filter.until) = text;
        } else if (name == "--station") {
            if (!value(text)) return std::nullopt;
            options.filter.station = text;
        } else if (name == "--result") {
            if (!value(text)) return std::nullopt;
            text = Lower(text);
            if (text == "written" || text == "failed") {
                options.filter.written = text == "written";
            } else if (const auto code = ParseWholeNumber(text, 0, 255)) {
                options.filter.result = static_cast<int>(*code);
            } else {
                error = "--result must be written, failed or a result code, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (name == "--csv") {
            if (!flag()) return std::nullopt;
            options.csv = true;
        } else if (name == "--summary") {
            if (!flag()) return std::nullopt;
            options.summary = true;
        } else if (name == "--by") {
            if (!value(text)) return std::nullopt;
            text = Lower(text);
            if (text == "port")
                options.summaryGroups = records::SummaryGroups::ByPort;
            else if (text == "station")
                options.summaryGroups = records::SummaryGroups::ByStation;
            else {
                error = "--by must be port or station, not \"" + text + "\"";
                return std::nullopt;
            }
            byGiven = true;
        } else {
            error = "unknown option \"" + args[i] + "\"";
            return std::nullopt;
        }
    }
    if (options.listRecords && writeOption) {
        error =
            "records takes only --since, --until, --station, --result, --csv, --summary, "
            "--by and --record";
        return std::nullopt;
    }
    if (!options.listRecords && recordsOption) {
        error =
            "--since, --until, --station, --result, --csv, --summary and --by belong to "
            "\"velmora-cli records\"";
        return std::nullopt;
    }
    if (options.logoSha256 && options.displaySwitch == kDisplaySwitchOff) {
        error = "--logo-sha256 goes with a logo: not with --switch off";
        return std::nullopt;
    }
    if (options.keepGoing && !options.automatic) {
        error = "--keep-going goes with --auto";
        return std::nullopt;
    }
    if (options.ports.size() > 1) {
        if (!options.automatic) {
            error = "several --port write several boards at once, which needs --auto";
            return std::nullopt;
        }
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
    if (byGiven && !options.summary) {
        error = "--by goes with --summary";
        return std::nullopt;
    }
    if (options.csv && options.summary) {
        error = "--csv and --summary do not go together";
        return std::nullopt;
    }
    return options;
}

}  // namespace velmora
