// The record of one board's write: opened where the write of a board begins,
// and handed to the recorder when it goes out of scope, after the result
// banner, with what the write did. The write thread only queues the row.
#pragma once

#include <cstdint>

#include "write/FormState.h"

namespace velmora {

namespace records {
class Recorder;
}

// The recorder that takes the rows of every write in this process; null (the
// default) records nothing. Set before the first write, cleared after the last.
void AttachRecorder(records::Recorder* recorder);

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
