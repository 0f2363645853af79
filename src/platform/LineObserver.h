// A window onto what the serial devices do: every modem-line change, every
// write and every read, and a device that goes away, time-stamped on the
// monotonic clock. Tests attach an
// observer to check RTS keying over a pseudo-terminal (which has no modem
// lines to look at), the traffic trace attaches one to print the frames.
//
// Observers are called on the thread that used the device (a worker, a
// reader thread), with the registry's lock held: they must be quick, must be
// thread-safe, and must not attach or detach observers from the call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::platform {

enum class LineEventKind {
    kOpened,   // the device was opened (path set)
    kClosed,   // the device was closed
    kRtsOn,    // RTS raised (or taken as done on a device without modem lines);
               // timeNs is when the call started, as for every modem-line change
    kRtsOff,   // RTS dropped
    kDtrOn,    // DTR raised
    kDtrOff,   // DTR dropped
    kWritten,  // bytes handed to the device; timeNs is when the write started
    kRead,     // bytes taken from the device
    kGone,     // the device went away (unplugged, hung up): told once an opening,
               // when a call on it first finds it gone
    kNote,     // a remark about how the line is run (the note says it)
    kReadEnd,  // the reader took the bytes read so far as one chunk (a reply's
               // end by silence or by its length); no bytes
};

struct LineEvent {
    LineEventKind kind;
    std::int64_t timeNs;                  // platform::MonotonicNs()
    const std::string& path;              // the device as it was opened
    std::span<const std::uint8_t> bytes;  // kWritten, kRead: the bytes; empty otherwise
    bool done = true;            // false when the system call failed (the change did not happen)
    std::string_view note = {};  // kNote: the remark, one line
};

class LineObserver {
  public:
    virtual ~LineObserver() = default;
    virtual void OnLineEvent(const LineEvent& event) = 0;
};

// Adds or removes an observer. An observer must stay alive until it is
// removed; removing waits for a call in progress to return.
void AddLineObserver(LineObserver* observer);
void RemoveLineObserver(LineObserver* observer);

// For the devices: tells every observer (nothing to do when none is attached).
void NotifyLineObservers(const LineEvent& event);

// For tests: a change of kind (kRtsOn, kRtsOff, kDtrOn, kDtrOff) on the
// device opened as path fails with errnoValue, as on an adapter whose driver
// refuses to switch the line: the one after `skip` such changes that still
// succeed. The device reports the refused change with done false.
void RefuseLineChange(const std::string& path, LineEventKind kind, int errnoValue, int skip = 0);

// For the devices: the errno of a refusal waiting for this change (and it is
// used up), 0 when none waits.
int TakeLineChangeRefusal(const std::string& path, LineEventKind kind);

}  // namespace velmora::platform
