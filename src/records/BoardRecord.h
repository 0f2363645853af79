// One row of the record: a board that a write was attempted on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::records {

// Who wrote the board: stamped on every row by the recorder.
struct RecordOrigin {
    std::string station;
    std::string program;
    std::string version;
};

struct BoardRecord {
    // Unique across stations (a random UUID); given by the recorder when the
    // row is first stored, so that a resend to the shared database is
    // recognised.
    std::string uid;
    // When the write began: UTC, "YYYY-MM-DDTHH:MM:SS.mmmZ".
    std::string writtenAt;
    RecordOrigin origin;
    std::string protocol;  // "MODBUS" or "HART"
    std::string comName;   // "COM3"
    std::string devicePath;
    int baud = 0;
    int address = 0;
    // What the board said of itself, when it answered.
    std::optional<int> boardType;                  // MODBUS identification
    std::optional<std::string> hartUniqueAddress;  // HART command 0: ten hex digits
    std::optional<int> hartRevision;
    // The logo sent (with the display switch ON only).
    std::optional<std::string> logoPath;
    std::optional<std::string> logoSha256;  // of the 768-byte frame, lower-case hex
    int displaySwitch = 0;
    int result = 0;        // WriteResult
    std::string banner;    // the result banner's text
    bool written = false;  // ended with the green banner
    bool counted = false;  // the counter of boards written went up
    std::int64_t durationMs = 0;
    // MODBUS: the reply-end rule in force, "gap" or "length".
    std::optional<std::string> replyEnd;
    // The job the board was written for, when one was open.
    std::optional<std::string> jobName;
    std::optional<std::string> jobSha256;  // the job file's checksum, lower-case hex
};

}  // namespace velmora::records
