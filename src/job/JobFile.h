// A production job: the logo and every setting of an order, sealed with a
// checksum, in a file a person can read (".vjob", UTF-8 JSON). Reading,
// writing and checking a job file live here and nowhere else.
//
// The file is one JSON object:
//   format "velmora-job", version 1, name, order, customer, note,
//   protocol ("MODBUS" | "HART"), baud, address, display_switch ("on" | "off"),
//   reply_end ("gap" | "length"), quantity (0: no limit), confirm (true when
//   the operator must type the short code before the first board),
//   logo_bmp (the 1-bit BMP, Base64), logo_frame (its 768-byte frame, hex),
//   made_by, made_at (UTC with milliseconds),
//   sha256: the SHA-256 of every other member, as one line of JSON with the
//   members in name order and nothing between them (the canonical form).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/ModbusLineModes.h"
#include "write/LogoFrame.h"
#include "write/WriteJob.h"

namespace velmora::job {

inline constexpr int kJobFormatVersion = 1;
inline constexpr std::size_t kMaxJobFileBytes = 1024 * 1024;
inline constexpr int kMaxJobQuantity = 1'000'000;

struct Job {
    std::string name;
    std::string order;  // the order number, free text
    std::string customer;
    std::string note;
    ProtocolKind protocol = kProtocolModbus;  // MODBUS or HART
    int baud = 9600;                          // HART: always 1200
    int address = 1;                          // MODBUS: 1..247; HART: 0
    int displaySwitch = kDisplaySwitchOn;
    modbus::ReplyEndRule replyEnd = modbus::ReplyEndRule::Gap;
    int quantity = 0;  // boards to write; 0 for no limit
    bool confirm = false;
    std::vector<std::uint8_t> logoBmp;  // the 1-bit BMP file the frame came from
    LogoFrame logoFrame{};
    std::string madeBy;
    std::string madeAt;
};

// Why a job file is refused.
enum class JobError {
    kNone,
    kMissing,         // no file at that path
    kUnreadable,      // not a regular file, or a read error
    kTooLarge,        // over kMaxJobFileBytes
    kNotUtf8,         // bytes that are not UTF-8
    kNotJson,         // not one JSON object (a truncated file is one)
    kNotAJob,         // JSON, but not a job file
    kUnknownVersion,  // a format version this program does not know
    kMissingField,    // a member is missing or of the wrong type
    kBadField,        // a member's value is out of its range
    kBadLogo,         // the logo fails the loader's checks, or its frame is not the BMP's
    kChecksum,        // the checksum does not match: the file was changed
};

struct JobRead {
    JobError error = JobError::kNone;
    std::string detail;  // what was wrong: the member, the loader's message
    Job job;             // when error is kNone
    std::string sha256;  // the job's checksum (lower-case hex), when error is kNone
};

// The job in the text of a job file; pure.
JobRead ParseJob(std::string_view text);

// Reads and checks the job file at path.
JobRead ReadJobFile(const std::string& path);

// The text of the job's file, sealed with its checksum.
std::string JobText(const Job& job);

// The job's checksum (lower-case hex): the SHA-256 of its canonical form.
// Its short code (records::ShortCode) goes on the work order.
std::string JobChecksum(const Job& job);

// Whether code, as an operator types it off the work order ("3fa291c0",
// "3FA2-91C0", " 3fa2 91c0 "), is the short code of the job with this
// checksum: case, spaces and dashes do not matter, all eight digits do.
bool CodeMatches(std::string_view code, std::string_view sha256);

// One line that says why a job file was refused ("the checksum does not
// match: the file was changed after it was made").
std::string JobErrorText(const JobRead& read);

// A job a write can take: a name, its texts UTF-8, MODBUS or HART, and the
// checks of the line's own settings. An empty text when it is; else why not.
std::string CheckJobSettings(const Job& job);

}  // namespace velmora::job
