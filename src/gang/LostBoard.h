// A board whose station ended in its middle: its process crashed, was killed
// or did not answer a stop. The station cannot record it, so its supervisor
// does, as a failed board, from what the station was started to do.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "records/BoardRecord.h"
#include "records/Recorder.h"
#include "write/LineDefaults.h"

namespace velmora::gang {

// What a station was started to write, as its supervisor knows it.
struct StationSetup {
    int protocol = 0;  // ProtocolKind
    int comNumber = 0;
    int baud = DefaultsOf(kProtocolModbus).baud;
    int address = DefaultsOf(kProtocolModbus).address;
    int displaySwitch = 1;
    std::string logoPath;    // absolute; with the display switch on
    std::string logoSha256;  // of the frame the station was told to write
    std::string jobName;     // the job the stations write, if any
    std::string jobSha256;
};

// The record of a board lost in the middle, begun at startedAtMs (ms since
// 1970, UTC) and ended by its station's end durationMs later.
records::BoardRecord LostBoardRecord(const StationSetup& setup, std::int64_t startedAtMs,
                                     std::int64_t durationMs);

// Records the boards a supervisor's stations lost. The recorder is made with
// the first such board, so a gang whose stations all end well opens no
// database of its own; the rows are stored before it is destroyed.
class LostBoardRecorder {
  public:
    // Nothing is recorded without settings (a build without records).
    explicit LostBoardRecorder(std::optional<records::RecorderSettings> settings);
    ~LostBoardRecorder();
    LostBoardRecorder(const LostBoardRecorder&) = delete;
    LostBoardRecorder& operator=(const LostBoardRecorder&) = delete;

    void Record(records::BoardRecord row);

  private:
    std::optional<records::RecorderSettings> settings_;
    std::unique_ptr<records::Recorder> recorder_;
};

}  // namespace velmora::gang
