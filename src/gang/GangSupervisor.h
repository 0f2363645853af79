// A gang: several fixtures written at once from one command, one station per
// serial port. Each station is a child velmora-cli --auto --keep-going
// --events on its own port, so that the process-wide state of the write
// procedures stays one per port, and a station that crashes or hangs cannot
// touch another one; the supervisor reads the stations' events, prints them
// (prefixed with the COM name, or passed through as JSON Lines), stops them
// on SIGINT/SIGTERM and prints a summary.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gang/LostBoard.h"
#include "records/Recorder.h"
#include "write/ExitStatus.h"

namespace velmora::gang {

// How long a station may take to end after a stop: the board in hand (a HART
// board takes about 14 s, a slow MODBUS line about as long) with every retry
// and time-out of the procedures, and a margin. A station that takes longer
// is ended and reported. The gang window waits as long.
inline constexpr int kStopAnswerMs = 60'000;

struct GangPlan {
    std::string program;  // this executable, started once per station
    // The command line (without argv[0]) of the station on COM number port.
    std::function<std::vector<std::string>(int port)> stationArgs;
    std::vector<int> ports;  // COM numbers, each named once
    bool events = false;     // pass the stations' JSON Lines through
    // What every station writes (the port aside), and where a board that a
    // station lost in its middle is recorded (nowhere without settings).
    StationSetup setup;
    std::optional<records::RecorderSettings> record;
    // A job's quantity (0: none) and its boards written before the gang
    // started: once the stations' boards make up the quantity, every station
    // is stopped after its board in hand.
    int quantity = 0;
    long long writtenBefore = 0;
    // Where no record counts a job's boards: told the job's count (before
    // and the stations' boards written) whenever it grows.
    std::function<void(long long written)> keepCount;
};

// Runs the gang until every station has ended (a stop request ends them after
// the board in hand). Returns the exit status: kDone, kPortNotOpened when no
// station could start, kUsage when the gang was refused before anything was
// written, kStationLost when a station ended unexpectedly (or was ended for
// not answering its stop; its board in hand counts as failed).
ExitStatus RunGang(const GangPlan& plan);

// "trace.txt" for COM4 -> "trace-COM4.txt".
std::string StationFileName(const std::string& path, const std::string& comName);

}  // namespace velmora::gang
