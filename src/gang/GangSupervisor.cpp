/*
 * Starts one child process per port, follows each through the events it prints, and turns what
 * they tell into output, a job count and an exit status. A single loop does the work: wait for
 * output, drain each running station's lines into its state, check the quantity and the stop
 * limit, then reap the stations whose output has ended. A stop, from a signal or a reached
 * quantity, is only asked for, and the loop goes on until no station is running. A station that
 * ends badly has its board in hand counted, told and recorded here.
 */
#include "gang/GangSupervisor.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gang/StationEvent.h"
#include "gang/StationState.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"
#include "platform/ManualResetEvent.h"
#include "platform/TerminationSignals.h"
#include "records/RecordTime.h"
#include "settings/WholeNumber.h"

namespace velmora::gang {

namespace {

// VELMORA_STOP_WAIT_MS sets another limit than kStopAnswerMs.
constexpr const char* kStopWaitVariable = "VELMORA_STOP_WAIT_MS";

// An unset variable, or one that does not parse as 1 to 3,600,000 ms (one hour), leaves the
// default limit in force.
int StopAnswerMs() {
    const char* text = std::getenv(kStopWaitVariable);
    if (text == nullptr) return kStopAnswerMs;
    const std::optional<std::int64_t> ms = ParseWholeNumber(text, 1, 3'600'000);
    return ms ? static_cast<int>(*ms) : kStopAnswerMs;
}
// How often the supervisor looks at the stations when none says anything.
constexpr int kIdleLookMs = 200;

// running guards each use of the child after its start: a station that never started or is already
// reaped is skipped by the loop but stays in the list for the sums and the summary.
struct Station {
    int port = 0;
    std::string name;
    platform::ChildProcess child;
    StationState state;
    // The process: not yet reaped (its output not yet at its end), and killed
    // by the supervisor for a stop it did not answer.
    bool running = false;
    bool killed = false;
    std::int64_t stopSentNs = 0;
    // The board in hand: when its writing began (UTC ms, and monotonic).
    std::int64_t boardStartedAtMs = 0;
    std::int64_t boardStartNs = 0;
};

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The order matters: how the process ended outranks its last board, so a station that wrote 12
// boards and then crashed reads "stopped unexpectedly", not "written". A station in the
// CannotStart phase whose run had begun falls through to its last board, or "-" when it has none.
std::string LastResult(const Station& s) {
    const StationState& state = s.state;
    if (state.Phase() == StationPhase::CannotStart && !state.RunBegan())
        return "not started: " + state.Error();
    const std::string lost = state.BoardLost() ? ", its board lost" : "";
    if (state.Phase() == StationPhase::Unanswered) return "ended: did not answer the stop" + lost;
    if (state.Phase() == StationPhase::Unexpected)
        return "stopped unexpectedly (exit " + std::to_string(state.ExitStatus()) + ")" + lost;
    if (!state.LastBoard()) return "-";
    return state.LastBoard()->written
               ? "written"
               : "failed (" + std::to_string(state.LastBoard()->result) + ")";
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
        std::snprintf(line, sizeof line, "%-8s %8d %8d  ", s->name.c_str(), s->state.Written(),
                      s->state.Failed());
        table += line + LastResult(*s) + "\n";
        written += s->state.Written();
        failed += s->state.Failed();
    }
    std::snprintf(line, sizeof line, "%-8s %8d %8d\n", "total", written, failed);
    return table + line;
}

// Refuses a port that another program holds: the whole gang, before anything
// is written. A port that is not there is left to its station, which reports
// it while the others go on.
bool PortsFree(const std::vector<int>& ports) {
    // Goes through every port even after a busy one, so that the operator sees all held ports in
    // one go.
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
    // A dot counts as an extension only inside the last path part and not as its first character:
    // "out/a.txt" gives "out/a-COM4.txt", while "out.d/a" and "out/.a" get "-COM4" at the end.
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) return path + "-" + comName;
    return path.substr(0, dot) + "-" + comName + path.substr(dot);
}

ExitStatus RunGang(const GangPlan& plan) {
    if (!PortsFree(plan.ports)) return ExitStatus::kUsage;

    // From here SIGINT and SIGTERM stop the stations after the board in hand.
    const platform::ManualResetEvent& stopRequest = platform::WatchTerminationSignals();
    // Nothing sets this one. It takes the place of the stop request once stopping, as that one
    // stays set and would end every later wait at once.
    const platform::ManualResetEvent never;
    const std::int64_t startNs = platform::MonotonicNs();
    const int stopAnswerMs = StopAnswerMs();

    std::vector<std::unique_ptr<Station>> stations;
    for (int port : plan.ports) {
        auto s = std::make_unique<Station>();
        s->port = port;
        s->name = "COM" + std::to_string(port);
        s->state.Started();
        if (const platform::SysError e = s->child.Start(plan.program, plan.stationArgs(port),
                                                        platform::ChildErrors::Inherit))
            s->state.FailedToStart(e.Text());
        else
            s->running = true;
        stations.push_back(std::move(s));
    }
    // A line of the supervisor's, an event or a person's.
    const auto tell = [&](const StationEvent& event) {
        if (plan.events) {
            Print(stdout, WriteEvent(event));
            return;
        }
        const HumanLine line = HumanLineOf(event);
        if (!line.text.empty())
            Print(line.toErrors ? stderr : stdout, event.port + " " + line.text + "\n");
    };

    LostBoardRecorder lostBoards(plan.record);
    bool stopping = false;
    long long keptCount = plan.writtenBefore;  // the job count last kept (keepCount)
    bool lost = false;
    // Asks only the stations still running, and notes for each when it was asked, since the stop
    // limit runs per station. It must run once: a second call would restart those limits, hence
    // the checks of stopping before it.
    const auto stopAll = [&](const std::string& why) {
        stopping = true;
        if (!plan.events) Print(stdout, why);
        for (auto& s : stations) {
            if (!s->running) continue;
            s->child.Signal(platform::ChildSignal::Terminate);
            s->state.StopRequested();
            s->stopSentNs = platform::MonotonicNs();
        }
    };
    for (;;) {
        std::vector<platform::ChildProcess*> reading;
        for (auto& s : stations)
            if (s->running) reading.push_back(&s->child);
        if (reading.empty()) break;
        const bool stopNow = platform::ChildProcess::WaitForOutput(
                                 reading, stopping ? never : stopRequest, kIdleLookMs) == false &&
                             !stopping && stopRequest.IsSet();
        if (stopNow) stopAll("stopping: every station finishes its board in hand\n");
        for (auto& s : stations) {
            if (!s->running) continue;
            std::string line;
            while (s->child.ReadLine(line, 0)) {
                const std::optional<StationEvent> event = ParseEvent(line);
                if (!event) {
                    // Not an event: shown as it is.
                    Print(stdout, plan.events ? line + "\n" : s->name + " " + line + "\n");
                    continue;
                }
                // Compared before and after the event to catch the moment a board begins; if the
                // station then crashes, this is the start time its record gets.
                const bool inHand = s->state.BoardInHand();
                s->state.Apply(*event);
                if (!inHand && s->state.BoardInHand()) {
                    s->boardStartedAtMs = records::UtcNowMs();
                    s->boardStartNs = platform::MonotonicNs();
                }
                if (plan.events)
                    Print(stdout, line + "\n");  // passed on as the station wrote it
                else
                    tell(*event);
            }
            // Summed afresh after each station's lines, so a quantity reached by one stops the
            // rest in the same round. With 40 written before, a quantity of 50 and stations at 6
            // and 4, the sum is 50 and the stop goes out; boards still in hand can carry the final
            // count past 50.
            long long written = plan.writtenBefore;
            for (const auto& other : stations)
                written += other->state.Written();
            // keptCount starts at writtenBefore, so nothing is kept until a station has written a
            // board.
            if (plan.keepCount && written != keptCount) {
                plan.keepCount(written);
                keptCount = written;
            }
            if (plan.quantity > 0 && !stopping) {
                if (written >= plan.quantity)
                    stopAll("job: " + std::to_string(written) + " / " +
                            std::to_string(plan.quantity) +
                            " boards written: the job is done; every station finishes its "
                            "board in hand\n");
            }
            // The limit is widened to 64 bits before it is multiplied: 60,000 ms are
            // 60,000,000,000 ns, more than a 32-bit int holds. killed keeps the kill from being
            // sent again while the output runs out.
            if (s->state.Phase() == StationPhase::Stopping && !s->killed &&
                platform::MonotonicNs() - s->stopSentNs > std::int64_t{stopAnswerMs} * 1'000'000) {
                s->child.Signal(platform::ChildSignal::Kill);
                s->killed = true;
            }
            // Reaped only after its output has ended, so that the last lines have reached the
            // state before Ended judges the exit.
            if (!s->child.OutputEnded()) continue;
            int exitCode = 0;
            s->child.Wait(platform::kWaitForever, exitCode);
            s->running = false;
            s->state.Ended(exitCode == 0, exitCode, s->killed);
            const StationPhase phase = s->state.Phase();
            if (phase != StationPhase::Unexpected && phase != StationPhase::Unanswered) continue;
            lost = true;
            if (s->state.BoardLost()) {
                // The station cannot tell of the board it was writing: it is
                // recorded and told here, counted as failed.
                const std::int64_t ms = (platform::MonotonicNs() - s->boardStartNs) / 1'000'000;
                StationSetup setup = plan.setup;
                setup.comNumber = s->port;
                records::BoardRecord row = LostBoardRecord(setup, s->boardStartedAtMs, ms);
                StationEvent board = StampedEvent(EventKind::kBoard, s->name, startNs);
                board.board = *s->state.LastBoard();
                board.board.protocol = row.protocol;
                board.board.durationMs = ms;
                tell(board);
                // Moved away last, as the event above still takes its protocol from the row.
                lostBoards.Record(std::move(row));
            }
            StationEvent gone = StampedEvent(EventKind::kStationLost, s->name, startNs);
            gone.exitStatus = exitCode;
            gone.text = phase == StationPhase::Unanswered
                            ? "did not answer the stop within " + std::to_string(stopAnswerMs) +
                                  " ms and was ended"
                            : "stopped unexpectedly (exit status " + std::to_string(exitCode) + ")";
            tell(gone);
        }
    }

    int started = 0;
    StationEvent end = StampedEvent(EventKind::kGangEnd, "", startNs);
    for (const auto& s : stations) {
        // A station whose run began counts as started even if its phase now says it cannot start.
        if (s->state.Phase() != StationPhase::CannotStart || s->state.RunBegan()) ++started;
        end.boardsWritten += s->state.Written();
        end.boardsFailed += s->state.Failed();
    }
    end.stations = started;
    if (plan.events)
        tell(end);
    else
        Print(stdout, SummaryTable(stations));
    // Having no started station outranks a lost one. Failed boards alone do not change the status:
    // a gang with no station lost still returns kDone.
    if (started == 0) return ExitStatus::kPortNotOpened;
    return lost ? ExitStatus::kStationLost : ExitStatus::kDone;
}

}  // namespace velmora::gang
