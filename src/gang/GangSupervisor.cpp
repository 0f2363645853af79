#include "gang/GangSupervisor.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gang/StationEvents.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "platform/ManualResetEvent.h"
#include "platform/TerminationSignals.h"
#include "settings/WholeNumber.h"

namespace velmora::gang {

namespace {

constexpr int kExitNoStation = 3;
constexpr int kExitRefused = 64;

// VELMORA_STOP_WAIT_MS sets another limit than kStopAnswerMs.
constexpr const char* kStopWaitVariable = "VELMORA_STOP_WAIT_MS";

int StopAnswerMs() {
    const char* text = std::getenv(kStopWaitVariable);
    if (text == nullptr) return kStopAnswerMs;
    const std::optional<std::int64_t> ms = ParseWholeNumber(text, 1, 3'600'000);
    return ms ? static_cast<int>(*ms) : kStopAnswerMs;
}
// How often the supervisor looks at the stations when none says anything.
constexpr int kIdleLookMs = 200;

struct Station {
    int port = 0;
    std::string name;
    platform::ChildProcess child;
    StationTally tally;
    bool running = false;
    bool stopSent = false;
    std::int64_t stopSentNs = 0;
    bool killedAfterStop = false;
    int exitCode = 0;
    std::string startError;
};

bool TakesValue(const std::string& name) {
    return name == "--port" || name == "--protocol" || name == "--baud" || name == "--address" ||
           name == "--switch" || name == "--logo" || name == "--reply-end" ||
           name == "--rts-keying" || name == "--record";
}

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The supervisor's own objects in the event stream, beside the stations'.
void PrintEvent(const std::string& event, const std::string& port, std::int64_t startNs,
                const nlohmann::json& fields) {
    nlohmann::ordered_json object;
    object["event"] = event;
    object["t_ms"] = (platform::MonotonicNs() - startNs) / 1'000'000;
    object["port"] = port;
    for (const auto& [key, value] : fields.items())
        object[key] = value;
    Print(stdout, object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::string LastResult(const Station& s) {
    if (!s.startError.empty()) return "not started: " + s.startError;
    if (!s.tally.error.empty() && !s.tally.started) return "not started: " + s.tally.error;
    if (s.killedAfterStop) return "ended: did not answer the stop";
    if (!s.tally.ended) return "stopped unexpectedly (exit " + std::to_string(s.exitCode) + ")";
    if (!s.tally.lastResult) return "-";
    return s.tally.lastWritten ? "written" : "failed (" + std::to_string(*s.tally.lastResult) + ")";
}

std::string SummaryTable(const std::vector<std::unique_ptr<Station>>& stations) {
    char line[256];
    std::string table;
    std::snprintf(line, sizeof line, "%-8s %8s %8s  %s\n", "station", "written", "failed",
                  "last result");
    table += line;
    int written = 0;
    int failed = 0;
    for (const auto& s : stations) {
        std::snprintf(line, sizeof line, "%-8s %8d %8d  ", s->name.c_str(), s->tally.written,
                      s->tally.failed);
        table += line + LastResult(*s) + "\n";
        written += s->tally.written;
        failed += s->tally.failed;
    }
    std::snprintf(line, sizeof line, "%-8s %8d %8d\n", "total", written, failed);
    return table + line;
}

// Refuses a port that another program holds: the whole gang, before anything
// is written. A port that is not there is left to its station, which reports
// it while the others go on.
bool PortsFree(const std::vector<int>& ports) {
    bool free = true;
    for (int port : ports) {
        const platform::SysError probe = platform::ProbeComPort(port);
        if (probe.code == platform::SysError::Of(platform::Cause::kBusy, "").code) {
            std::fprintf(stderr,
                         "velmora-cli: COM%d (%s) is held by another program; nothing was "
                         "written\n",
                         port, platform::ComDevicePath(port).c_str());
            free = false;
        }
    }
    return free;
}

}  // namespace

std::string StationFileName(const std::string& path, const std::string& comName) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) return path + "-" + comName;
    return path.substr(0, dot) + "-" + comName + path.substr(dot);
}

std::vector<std::string> StationArgs(const std::vector<std::string>& args, int port) {
    const std::string comName = "COM" + std::to_string(port);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (name == "--port" || name == "--events" || name == "--keep-going") {
            if (eq == std::string::npos && TakesValue(name)) ++i;
            continue;
        }
        if (name == "--trace" && eq != std::string::npos) {
            out.push_back("--trace=" + StationFileName(arg.substr(eq + 1), comName));
            continue;
        }
        out.push_back(arg);
        if (eq == std::string::npos && TakesValue(name) && i + 1 < args.size())
            out.push_back(args[++i]);
    }
    out.insert(out.end(), {"--keep-going", "--events", "--port", comName});
    return out;
}

int RunGang(const GangPlan& plan) {
    if (!PortsFree(plan.ports)) return kExitRefused;

    // From here SIGINT and SIGTERM stop the stations after the board in hand.
    const platform::ManualResetEvent& stopRequest = platform::WatchTerminationSignals();
    const platform::ManualResetEvent never;
    const std::int64_t startNs = platform::MonotonicNs();
    const int stopAnswerMs = StopAnswerMs();

    std::vector<std::unique_ptr<Station>> stations;
    for (int port : plan.ports) {
        auto s = std::make_unique<Station>();
        s->port = port;
        s->name = "COM" + std::to_string(port);
        if (const platform::SysError e = s->child.Start(plan.program, StationArgs(plan.args, port),
                                                        platform::ChildErrors::Inherit)) {
            s->startError = e.Text();
        } else {
            s->running = true;
        }
        stations.push_back(std::move(s));
    }

    bool stopping = false;
    for (;;) {
        std::vector<platform::ChildProcess*> reading;
        for (auto& s : stations)
            if (s->running) reading.push_back(&s->child);
        if (reading.empty()) break;
        const bool stopNow = platform::ChildProcess::WaitForOutput(
                                 reading, stopping ? never : stopRequest, kIdleLookMs) == false &&
                             !stopping && stopRequest.IsSet();
        if (stopNow) {
            stopping = true;
            if (!plan.events) Print(stdout, "stopping: every station finishes its board in hand\n");
            for (auto& s : stations) {
                if (!s->running) continue;
                s->child.Signal(platform::ChildSignal::Terminate);
                s->stopSent = true;
                s->stopSentNs = platform::MonotonicNs();
            }
        }
        for (auto& s : stations) {
            if (!s->running) continue;
            std::string line;
            while (s->child.ReadLine(line, 0)) {
                const EventLine shown = TakeStationEvent(line, s->tally);
                if (plan.events)
                    Print(stdout, line + "\n");
                else if (!shown.text.empty())
                    Print(shown.toErrors ? stderr : stdout, s->name + " " + shown.text + "\n");
            }
            if (s->stopSent && !s->killedAfterStop &&
                platform::MonotonicNs() - s->stopSentNs > std::int64_t{stopAnswerMs} * 1'000'000) {
                s->child.Signal(platform::ChildSignal::Kill);
                s->killedAfterStop = true;
            }
            if (!s->child.OutputEnded()) continue;
            s->child.Wait(platform::kWaitForever, s->exitCode);
            s->running = false;
            const bool unexpected = !s->tally.ended && s->tally.error.empty();
            if (unexpected || s->killedAfterStop) {
                const std::string why =
                    s->killedAfterStop
                        ? "did not answer the stop within " + std::to_string(stopAnswerMs) +
                              " ms and was ended"
                        : "stopped unexpectedly (exit status " + std::to_string(s->exitCode) + ")";
                if (plan.events)
                    PrintEvent("station_lost", s->name, startNs,
                               {{"text", why}, {"exit_status", s->exitCode}});
                else
                    Print(stderr, s->name + " station " + why + "\n");
            }
        }
    }

    int started = 0;
    int written = 0;
    int failed = 0;
    for (const auto& s : stations) {
        if (s->startError.empty() && (s->tally.started || s->tally.error.empty())) ++started;
        written += s->tally.written;
        failed += s->tally.failed;
    }
    if (plan.events)
        PrintEvent("gang_end", "", startNs,
                   {{"written", written}, {"failed", failed}, {"stations", started}});
    else
        Print(stdout, SummaryTable(stations));
    return started == 0 ? kExitNoStation : 0;
}

}  // namespace velmora::gang
