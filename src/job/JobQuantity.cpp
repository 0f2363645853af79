#include "job/JobQuantity.h"

#include "job/KeptJobCount.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "records/RecordFilter.h"
#include "records/SqliteRecordStore.h"
#include "write/WriteControl.h"

namespace velmora::job {

namespace {
constexpr int kCountAttempts = 5;
constexpr int kCountRetryMs = 200;
}  // namespace

JobQuantity::JobQuantity(int quantity, long long writtenBefore)
    : quantity_(quantity), written_(writtenBefore) {
    if (Reached()) reached_.Set();
}

std::string JobQuantity::CountText() const {
    const std::string written = std::to_string(Written());
    return quantity_ > 0 ? written + " / " + std::to_string(quantity_) : written;
}

void JobQuantity::KeepIn(const std::string& configDir, const std::string& jobSha256) {
    keepDir_ = configDir;
    keepSha256_ = jobSha256;
}

void JobQuantity::BoardEnded(const BoardEnd& end) {
    if (!FactsOf(end.outcome).written) return;
    const long long written = ++written_;
    if (!keepSha256_.empty()) KeepJobCount(keepDir_, keepSha256_, written);
    if (written >= quantity_ && quantity_ > 0) {
        RunFlag.store(0);
        reached_.Set();
    }
}

records::RecordError CountJobBoards(const std::string& path, const std::string& jobSha256,
                                    long long& count) {
    count = 0;
    if (!platform::PathTaken(path)) return {};
    records::RecordFilter filter;
    filter.jobSha256 = jobSha256;
    filter.written = true;
    // The stations of a gang record into the same file while another one
    // starts: a file busy with their writes for longer than the store waits
    // is asked again, a few times, before the count is given up.
    records::RecordError error;
    for (int attempt = 1; attempt <= kCountAttempts; ++attempt) {
        records::SqliteRecordStore store(path);
        error = store.Count(filter, count);
        if (!error) return {};
        platform::SleepMs(kCountRetryMs);
    }
    return error;
}

}  // namespace velmora::job
