/*
 * Builds a full write out of non-blocking writes, waiting for room between them under one
 * deadline, and turns lost devices, read ends and remarks into events for the line observers.
 * BitsPerCharacter stands apart and depends on its settings alone.
 */
#include "platform/SerialDevice.h"

#include "platform/Clock.h"

namespace velmora::platform {

DeviceWait SerialDevice::Wait(bool forWrite, std::initializer_list<const ManualResetEvent*> events,
                              int timeoutMs, int* eventIndex) const {
    return WaitReadOrWrite(!forWrite, forWrite, events, timeoutMs, eventIndex, nullptr, nullptr);
}

SysError SerialDevice::WriteAll(const std::uint8_t* data, std::size_t size, int timeoutMs,
                                const ManualResetEvent* stop, std::int64_t* startedNs) {
    const Deadline deadline(timeoutMs);
    // Set ahead of the loop so that an empty write, which never reaches Write, still yields a
    // start time.
    if (startedNs) *startedNs = MonotonicNs();
    std::size_t done = 0;
    while (done < size) {
        std::size_t n = 0;
        // If 4 of 10 bytes are taken, the next call sends 6 from offset 4 with a null startedNs,
        // so the start of the transmission does not move.
        if (SysError e = Write(data + done, size - done, n, done == 0 ? startedNs : nullptr))
            return e;
        done += n;
        if (done == size) break;
        const DeviceWait w = stop ? Wait(true, {stop}, deadline.RemainingMsForPoll())
                                  : Wait(true, {}, deadline.RemainingMsForPoll());
        switch (w) {
            case DeviceWait::Ready:
                break;
            case DeviceWait::Event:
                return SysError::Of(Cause::kCancelled, "write");
            case DeviceWait::TimedOut:
                return SysError::Of(Cause::kTimedOut, "write");
            case DeviceWait::Gone:
                return SysError::Of(Cause::kDeviceGone, "write");
            case DeviceWait::Failed:
                return SysError::Last("wait for the device");
        }
    }
    return {};
}

SysError SerialDevice::WatchGone(SysError error) const {
    // The flag is touched only for a gone device, and the exchange lets just one of several
    // threads tell it.
    if (error.DeviceGone() && !goneTold_.exchange(true))
        Notify(LineEventKind::kGone, MonotonicNs(), {}, true);
    return error;
}

void SerialDevice::MarkReadEnd() const {
    Notify(LineEventKind::kReadEnd, MonotonicNs(), {}, true);
}

void SerialDevice::Note(std::string_view text) const {
    NotifyLineObservers(LineEvent{LineEventKind::kNote, MonotonicNs(), path_, {}, true, text});
}

// 8 data bits with even parity and one stop bit give 1 + 8 + 1 + 1 = 11.
double BitsPerCharacter(const LineSettings& settings) {
    double bits = 1.0 + settings.dataBits;
    if (settings.parity != Parity::None) bits += 1.0;
    switch (settings.stopBits) {
        case StopBits::One:
            bits += 1.0;
            break;
        case StopBits::OnePointFive:
            bits += 1.5;
            break;
        case StopBits::Two:
            bits += 2.0;
            break;
    }
    return bits;
}

}  // namespace velmora::platform
