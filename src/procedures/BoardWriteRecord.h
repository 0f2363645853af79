// The record of one board's write: opened where the write of a board begins,
// told the board's outcome at its end, and handed to the form's observers
// (the record, the events) when it goes out of scope, after the result
// banner. The write thread only hands the row on.
#pragma once

#include <cstdint>
#include <optional>

#include "write/BoardOutcome.h"
#include "write/FormState.h"

namespace velmora {

class BoardWriteRecord {
  public:
    explicit BoardWriteRecord(FormState& form);
    ~BoardWriteRecord();
    BoardWriteRecord(const BoardWriteRecord&) = delete;
    BoardWriteRecord& operator=(const BoardWriteRecord&) = delete;

    // The board's time ends here: called before a modal prompt, so that the
    // operator's reading time is not counted as the board's.
    void StopClock();
    // What became of the board.
    void End(BoardOutcome outcome) { outcome_ = outcome; }

  private:
    FormState& form_;
    std::int64_t startedAtMs_;
    std::int64_t startNs_;
    std::int64_t endNs_ = -1;
    std::int32_t countBefore_;
    std::optional<BoardOutcome> outcome_;
};

// The end of a board's write, from the WriteResult it left: the outcome's
// banner (a plain failure of an automatic run that does not go on past failed
// boards adds that the run has stopped), "停止" enabled in an automatic run,
// and the outcome told to the board's record.
BoardOutcome ReportBoardOutcome(FormState& form, BoardWriteRecord& record, bool automaticRun);

}  // namespace velmora
