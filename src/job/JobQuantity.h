// A job's boards counted toward its quantity: those the record already holds
// for the job's checksum (every station's, every earlier run's), and those
// the run in hand writes. Once the quantity is written the automatic run is
// told to stop before it looks for another board; the board in hand at that
// moment (a gang's other stations) is finished and counted.
#pragma once

#include <atomic>
#include <string>

#include "platform/ManualResetEvent.h"
#include "records/RecordError.h"
#include "write/RunObserver.h"

namespace velmora::job {

class JobQuantity : public RunObserver {
  public:
    // quantity 0: no limit.
    JobQuantity(int quantity, long long writtenBefore);

    int Quantity() const { return quantity_; }
    long long Written() const { return written_.load(); }
    bool Reached() const { return quantity_ > 0 && written_.load() >= quantity_; }
    // Set once the quantity is reached.
    const platform::ManualResetEvent& ReachedEvent() const { return reached_; }

    // Where this build keeps no record: every board written also stores the
    // count in the job count file of configDir (KeptJobCount.h). Before the
    // run starts.
    void KeepIn(const std::string& configDir, const std::string& jobSha256);

    // "12 / 250", or "12" without a quantity.
    std::string CountText() const;

    // On the write's thread: a board written counts, and the one that reaches
    // the quantity ends the automatic run (RunFlag) before its next board.
    void BoardEnded(const BoardEnd& end) override;

  private:
    const int quantity_;
    std::atomic<long long> written_;
    platform::ManualResetEvent reached_{false};
    std::string keepDir_;
    std::string keepSha256_;
};

// The boards written for the job with this checksum that the record file at
// path holds (none when there is no file yet).
records::RecordError CountJobBoards(const std::string& path, const std::string& jobSha256,
                                    long long& count);

}  // namespace velmora::job
