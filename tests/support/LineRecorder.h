// What the serial devices did on one line, as the line observers report it:
// opening and closing, every RTS and DTR change, every write and read, each
// with its monotonic time stamp. A pseudo-terminal has no modem lines, so this
// is where tests see RTS keying at all.
//
// KeyedRequests() cuts the record into the requests the tool keyed: RTS up,
// the writes, RTS down. From the write's start and the line's character time
// it works out when the last stop bit left the line (as a UART with an empty
// FIFO sends: the bytes back to back from the first write on), and how long
// after that RTS dropped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/LineObserver.h"

namespace velmora::test {

class LineRecorder : public platform::LineObserver {
  public:
    struct Seen {
        platform::LineEventKind kind;
        std::int64_t timeNs;
        std::string bytes;
        bool done;
        std::string note;  // kNote
    };

    // One request keyed by RTS. ordered is false when anything but writes came
    // between RTS up and RTS down, or a write came with RTS down.
    struct KeyedRequest {
        std::int64_t rtsOnNs = 0;
        std::int64_t writeStartNs = 0;
        std::int64_t lineEndNs = 0;  // the last stop bit has left the line
        std::int64_t rtsOffNs = 0;
        std::string bytes;
        bool ordered = true;
        // RTS drop after the line's end, in characters.
        double DropAfterCharacters(double characterNs) const {
            return static_cast<double>(rtsOffNs - lineEndNs) / characterNs;
        }
    };

    explicit LineRecorder(std::string path) : path_(std::move(path)) {
        platform::AddLineObserver(this);
    }
    ~LineRecorder() override { platform::RemoveLineObserver(this); }
    LineRecorder(const LineRecorder&) = delete;
    LineRecorder& operator=(const LineRecorder&) = delete;

    void OnLineEvent(const platform::LineEvent& event) override {
        if (event.path != path_) return;
        std::lock_guard lock(mutex_);
        events_.push_back({event.kind, event.timeNs,
                           std::string(event.bytes.begin(), event.bytes.end()), event.done,
                           std::string(event.note)});
    }

    std::vector<Seen> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    // The notes on how the line is run, in order.
    std::vector<std::string> Notes() const {
        std::vector<std::string> notes;
        for (const Seen& e : Events())
            if (e.kind == platform::LineEventKind::kNote) notes.push_back(e.note);
        return notes;
    }

    // The kinds in order, runs of the same kind (a write in pieces, reads)
    // folded into one.
    std::vector<platform::LineEventKind> Kinds() const {
        std::vector<platform::LineEventKind> kinds;
        for (const Seen& e : Events())
            if (kinds.empty() || kinds.back() != e.kind) kinds.push_back(e.kind);
        return kinds;
    }

    // Every request keyed by RTS, and writes outside any (as requests with
    // ordered false and no RTS times).
    std::vector<KeyedRequest> KeyedRequests(double characterNs) const {
        using K = platform::LineEventKind;
        std::vector<KeyedRequest> requests;
        KeyedRequest current;
        bool keyed = false;
        for (const Seen& e : Events()) {
            switch (e.kind) {
                case K::kRtsOn:
                    if (keyed) current.ordered = false;  // raised twice
                    current = KeyedRequest{};
                    current.rtsOnNs = e.timeNs;
                    keyed = true;
                    break;
                case K::kWritten:
                    if (!keyed) {
                        KeyedRequest stray;
                        stray.ordered = false;
                        stray.bytes = e.bytes;
                        requests.push_back(stray);
                        break;
                    }
                    if (current.bytes.empty()) {
                        current.writeStartNs = e.timeNs;
                        current.lineEndNs = e.timeNs;
                    }
                    current.lineEndNs = std::max(current.lineEndNs, e.timeNs) +
                                        static_cast<std::int64_t>(std::ceil(
                                            static_cast<double>(e.bytes.size()) * characterNs));
                    current.bytes += e.bytes;
                    break;
                case K::kRtsOff:
                    if (!keyed) break;  // the drop after opening
                    current.rtsOffNs = e.timeNs;
                    if (current.bytes.empty()) current.ordered = false;
                    requests.push_back(current);
                    keyed = false;
                    break;
                case K::kRead:
                    break;  // the reader may read the echo of nothing meanwhile
                default:
                    if (keyed) current.ordered = false;
                    break;
            }
        }
        if (keyed) {
            current.ordered = false;  // never dropped
            requests.push_back(current);
        }
        return requests;
    }

  private:
    std::string path_;
    mutable std::mutex mutex_;
    std::vector<Seen> events_;
};

}  // namespace velmora::test
