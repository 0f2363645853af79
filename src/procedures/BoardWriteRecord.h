// The record of one board's write: opened where the write of a board begins,
// and handed to the recorder when it goes out of scope, after the result
// banner, with what the write did. The write thread only queues the row.
#pragma once

#include <cstdint>

#include "write/FormState.h"

namespace velmora {

namespace records {
class Recorder;
struct BoardRecord;
}  // namespace records

// Told of every board's end with the row that is recorded for it, on the
// write's thread: a station's event stream. Must not block.
class BoardEndListener {
  public:
    virtual ~BoardEndListener() = default;
    virtual void BoardEnded(const records::BoardRecord& row) = 0;
};

// The recorder that takes the rows of every write in this process; null (the
// default) records nothing. Set before the first write, cleared after the last.
void AttachRecorder(records::Recorder* recorder);
// The same for the listener of board ends; null (the default) tells no one.
void AttachBoardEndListener(BoardEndListener* listener);

class BoardWriteRecord {
  public:
    explicit BoardWriteRecord(FormState& form);
    ~BoardWriteRecord();
    BoardWriteRecord(const BoardWriteRecord&) = delete;
    BoardWriteRecord& operator=(const BoardWriteRecord&) = delete;

    // The board's time ends here: called before a modal prompt, so that the
    // operator's reading time is not counted as the board's.
    void StopClock();

  private:
    FormState& form_;
    std::int64_t startedAtMs_;
    std::int64_t startNs_;
    std::int64_t endNs_ = -1;
    std::int32_t countBefore_;
};

}  // namespace velmora
