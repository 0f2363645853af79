// What became of a board that a write was attempted on: one table, from which
// the banner, WriteResult, the result code of the record and of the events,
// velmora-cli's exit status and the counts of written and failed boards are
// all read.
#pragma once

#include <string_view>

#include "write/ExitStatus.h"
#include "write/FormSeam.h"

namespace velmora {

enum class BoardOutcome {
    kWritten,
    kNoAnswer,  // HART: the board did not answer command 0
    kRequestFailed,
    kCommOverflow,  // HART: a communication error with buffer overflow
    kNotSupported,
    kWriteProtected,
    kNoIdentification,  // MODBUS: the identification went unanswered
    kStationLost,       // a gang's station ended in the middle of the board
};

struct OutcomeFacts {
    BoardOutcome outcome;
    // The result code of the record, the events and --result: WriteResult's
    // code where the write leaves one; codes of their own for a HART board
    // that never answered (WriteResult stays 0 there) and a board a station
    // lost (no write of its own ends so).
    int code;
    std::string_view name;  // stable, for the events: "written", "not_supported", ...
    bool written;           // the board counts as written
    // A plain failure: it ends an automatic run, unless the run goes on past
    // failed boards.
    bool endsRun;
    int writeResult;        // WriteResult as the procedures leave it
    ExitStatus exitStatus;  // velmora-cli's, when a single write ends so
    BannerState banner;
    const char* bannerText;  // the result banner's text
};

const OutcomeFacts& FactsOf(BoardOutcome outcome);

// The outcome of a write that ran to its end, from the WriteResult it left.
BoardOutcome OutcomeOfWriteResult(int writeResult);

}  // namespace velmora
