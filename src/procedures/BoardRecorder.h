// Hands the record of every board a run ends to the recorder, which stores it
// off the write's thread.
#pragma once

#include "records/Recorder.h"
#include "write/RunObserver.h"

namespace velmora {

class BoardRecorder : public RunObserver {
  public:
    explicit BoardRecorder(records::Recorder& recorder) : recorder_(recorder) {}
    void BoardEnded(const BoardEnd& end) override { recorder_.Submit(end.row); }

  private:
    records::Recorder& recorder_;
};

}  // namespace velmora
