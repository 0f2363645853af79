#include "records/Recorder.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "platform/HappensBefore.h"
#include "records/PostgresRecordStore.h"
#include "records/RecordColumns.h"
#include "records/RecordTarget.h"
#include "records/SqliteRecordStore.h"

namespace velmora::records {

namespace {

// A random (version 4) UUID: unique across benches without coordination.
std::string NewUid(std::mt19937_64& random) {
    const std::uint64_t high = (random() & ~0xF000ULL) | 0x4000ULL;
    const std::uint64_t low = (random() & ~(0xC000ULL << 48)) | (0x8000ULL << 48);
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>(high >> 16 & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// One message when a database starts failing, one when it works again.
class Trouble {
  public:
    Trouble(std::function<void(const std::string&)> report, std::string name)
        : report_(std::move(report)), name_(std::move(name)) {}

    void Failed(const RecordError& error, const std::string& consequence) {
        if (failing_) return;
        failing_ = true;
        report_("record: " + error.text + " (" + consequence + ")");
    }
    void Worked() {
        if (!failing_) return;
        failing_ = false;
        report_("record: " + name_ + " is written again");
    }
    bool Failing() const { return failing_; }

  private:
    std::function<void(const std::string&)> report_;
    std::string name_;
    bool failing_ = false;
};

}  // namespace

Recorder::Recorder(RecorderSettings settings) : settings_(std::move(settings)) {
    thread_.Start([this] { Run(); });
}

Recorder::~Recorder() {
    Finish();
}

void Recorder::Report(const std::string& text) {
    if (settings_.report)
        settings_.report(text);
    else
        std::fprintf(stderr, "velmora: %s\n", text.c_str());
}

void Recorder::Submit(BoardRecord row) {
    // Notified under the lock: once the recording thread has the row, this
    // call no longer touches the recorder, which may then go away. The caller
    // may be the user-interface thread of a window that starts processes.
    platform::AnnotatedLock lock(mutex_);
    if (finishing_ || queue_.size() >= kMaxQueuedRows) {
        ++dropped_;
        return;
    }
    queue_.push_back(std::move(row));
    idle_ = false;
    wake_.notify_one();
}

void Recorder::Finish() {
    {
        platform::AnnotatedLock lock(mutex_);
        finishing_ = true;
        wake_.notify_one();
    }
    if (thread_.Started()) thread_.Join();
}

bool Recorder::WaitUntilIdle(int timeoutMs) {
    platform::AnnotatedLock lock(mutex_);
    return idleChanged_.wait_for(lock.Lock(), std::chrono::milliseconds(timeoutMs), [this] {
        platform::HappensAfter(&mutex_);
        return idle_ && queue_.empty();
    });
}

void Recorder::Run() {
    std::mt19937_64 random(std::random_device{}());
    SqliteRecordStore local(settings_.localPath);
    std::unique_ptr<PostgresRecordStore> shared;
    if (!settings_.sharedUrl.empty())
        shared = std::make_unique<PostgresRecordStore>(settings_.sharedUrl);
    const auto report = [this](const std::string& text) { Report(text); };
    Trouble localTrouble(report, local.Path());
    Trouble sharedTrouble(report, MaskedTarget(settings_.sharedUrl));

    std::vector<BoardRecord> pending;  // taken from the queue, not yet stored
    bool outboxEmpty = false;          // as far as we know; checked at start
    std::size_t droppedReported = 0;
    bool troubleTold = false;
    const auto retry = std::chrono::milliseconds(settings_.retryMs);
    auto nextSharedTry = std::chrono::steady_clock::now();

    // The first pass sends what an earlier run left in the outbox.
    for (bool first = true;; first = false) {
        bool finishing = false;
        {
            std::unique_lock lock(mutex_);
            const bool waitingWork = !pending.empty() || (shared && !outboxEmpty);
            const auto ready = [this] { return !queue_.empty() || finishing_; };
            if (first)
                ;
            else if (waitingWork)
                wake_.wait_for(lock, retry, ready);
            else
                wake_.wait(lock, ready);
            while (!queue_.empty()) {
                pending.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            finishing = finishing_;
            if (dropped_ > droppedReported) {
                lock.unlock();
                Report("record: " + std::to_string(dropped_ - droppedReported) +
                       " rows dropped (the queue was full or the program was ending)");
                lock.lock();
                droppedReported = dropped_;
            }
        }

        if (!pending.empty()) {
            for (BoardRecord& row : pending) {
                if (row.uid.empty()) row.uid = NewUid(random);
                row.origin = settings_.origin;
            }
            if (RecordError error = local.Store(pending, shared != nullptr)) {
                localTrouble.Failed(error, "rows kept and tried again");
                local.Close();
            } else {
                localTrouble.Worked();
                pending.clear();
                outboxEmpty = false;
            }
        }

        if (shared && !outboxEmpty &&
            (finishing || !sharedTrouble.Failing() ||
             std::chrono::steady_clock::now() >= nextSharedTry)) {
            for (;;) {
                std::vector<StoredRow> rows;
                if (RecordError error = local.Outbox(kSendBatch, rows)) {
                    localTrouble.Failed(error, "rows kept and tried again");
                    local.Close();
                    break;
                }
                if (rows.empty()) {
                    outboxEmpty = true;
                    break;
                }
                if (RecordError error = shared->Send(rows)) {
                    sharedTrouble.Failed(error, "rows wait in " + local.Path());
                    nextSharedTry = std::chrono::steady_clock::now() + retry;
                    break;
                }
                sharedTrouble.Worked();
                std::vector<std::int64_t> ids;
                for (const StoredRow& row : rows)
                    ids.push_back(row.id);
                // Should this fail, the rows are sent again and the database
                // keeps its first copy of each.
                if (RecordError error = local.RemoveFromOutbox(ids)) {
                    localTrouble.Failed(error, "rows kept and tried again");
                    break;
                }
            }
        }

        const bool troubled = localTrouble.Failing() || sharedTrouble.Failing();
        if (troubled != troubleTold && settings_.troubleChanged) settings_.troubleChanged(troubled);
        troubleTold = troubled;

        {
            std::lock_guard lock(mutex_);
            idle_ = pending.empty() && queue_.empty() && (!shared || outboxEmpty);
            idleChanged_.notify_all();
        }

        if (finishing) {
            // Rows the bench's file could not take go to the shared database
            // directly rather than with the program.
            if (!pending.empty() && shared) {
                std::vector<StoredRow> rows;
                for (const BoardRecord& row : pending)
                    rows.push_back(StoredRow{0, RecordFields(row)});
                if (!shared->Send(rows)) {
                    Report("record: " + std::to_string(rows.size()) + " rows sent to " +
                           MaskedTarget(settings_.sharedUrl) + " alone: " + local.Path() +
                           " could not take them");
                    pending.clear();
                }
            }
            if (!pending.empty())
                Report("record: " + std::to_string(pending.size()) + " rows could not be stored");
            break;
        }
    }
}

}  // namespace velmora::records
