// The recording thread: rows handed in by the write threads are stored one by
// one in the bench's SQLite file and, when a shared PostgreSQL database is
// named, sent on from the file's outbox in the order they were written.
//
// A write never waits for the record: Submit only queues the row. A database
// that cannot be written costs a message (one when the trouble begins, one when
// it ends), never a write; the rows wait in memory, or in the outbox for the
// shared database, and are tried again. Rows queued before Finish are stored
// before it returns (those the SQLite file cannot take then are sent to the
// shared database alone); a crash loses at most the row being stored, and
// while the disk is full, the rows waiting in memory for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/Thread.h"
#include "records/BoardRecord.h"

namespace velmora::records {

struct RecorderSettings {
    std::string localPath;  // the bench's SQLite file, created on first use
    std::string sharedUrl;  // a PostgreSQL URL, or empty for none
    RecordOrigin origin;    // stamped on every row
    // Pause before a database that failed is tried again.
    int retryMs = 2000;
    // Where messages go; standard error when not set.
    std::function<void(const std::string&)> report;
    // Told, on the recording thread, when rows begin to wait because a
    // database cannot be written (true) and when none does any more (false).
    std::function<void(bool troubled)> troubleChanged;
};

class Recorder {
  public:
    // Rows queued beyond this are dropped (with a message) rather than let
    // memory grow without bound while a database stays unwritable.
    static constexpr std::size_t kMaxQueuedRows = 100000;
    // Rows sent to the shared database in one transaction.
    static constexpr int kSendBatch = 100;

    explicit Recorder(RecorderSettings settings);
    ~Recorder();  // Finish()
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Queues a row; from any thread, returns at once.
    void Submit(BoardRecord row);

    // Stores the queued rows, tries the shared database once more, and ends the
    // thread. Bounded by the file's busy time-out and the server's connect
    // time-out. Rows submitted afterwards are dropped.
    void Finish();

    // Waits until every row submitted so far is stored and, with a shared
    // database, sent. False after timeoutMs.
    bool WaitUntilIdle(int timeoutMs);

    const RecorderSettings& Settings() const { return settings_; }

  private:
    void Run();
    void Report(const std::string& text);

    const RecorderSettings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idleChanged_;
    std::deque<BoardRecord> queue_;
    std::size_t dropped_ = 0;
    bool finishing_ = false;
    bool idle_ = false;  // until the first pass has looked at the outbox
    platform::Thread thread_;
};

}  // namespace velmora::records
