// A serial device: the only place that opens, configures, reads and writes a
// serial line, over termios on POSIX and over overlapped I/O on Windows.
// Pseudo-terminals work too (they ignore the line speed and have no modem
// lines), on Windows as the COM ports that Wine links to them.
//
// Every open, close, modem-line change, write and read is reported to the
// line observers (platform/LineObserver.h), and so is the device going away.
//
// Every call returns a SysError (platform/SysError.h): code 0 on success,
// otherwise the system's error code and the failing call. Read and Write
// never block; the wait functions block.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/LineObserver.h"
#include "platform/ManualResetEvent.h"
#include "platform/SysError.h"

namespace velmora::platform {

enum class Parity { None, Odd, Even };
enum class StopBits { One, OnePointFive, Two };

struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
};

enum class PurgeWhat { Input, Output, Both };

// What ended a wait on the device.
enum class DeviceWait {
    Ready,     // the requested direction is ready
    Event,     // one of the events given was set (the index is reported)
    TimedOut,  // nothing happened within the time-out
    Gone,      // the device hung up or reports an error: it must be reopened
    Failed,    // poll itself failed
};

class SerialDevice {
  public:
    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens the device for reading and writing, exclusively: an advisory
    // flock() keeps out other programs that use it, TIOCEXCL other openers of
    // the tty. Fails with EBUSY when the device is already held. On Windows
    // the port is opened without sharing (ERROR_ACCESS_DENIED when held).
    SysError Open(const std::string& path);
    void Close();
#ifdef _WIN32
    bool IsOpen() const {
        return io_ != nullptr;
    }
#else
    bool IsOpen() const {
        return fd_ >= 0;
    }
    int Fd() const {
        return fd_;
    }
#endif

    // Raw mode, CLOCAL|CREAD, the given speed and frame, no flow control of
    // any kind. EINVAL for a speed that termios cannot express.
    SysError Configure(const LineSettings& settings);

    // Modem lines. A device without them (a pseudo-terminal) takes the
    // request as done. Reported to the observers with the time the call started.
    SysError SetRts(bool on);
    SysError SetDtr(bool on);

    // Has the driver key RTS itself, in its RS-485 mode: RTS on while a frame
    // goes out, off after its last stop bit, no delays before or after.
    // Fails where the driver has no such mode (a pseudo-terminal and most USB
    // adapters answer ENOTTY; Windows: not supported) or does not take it as
    // asked; the driver is then left as it was. Close hands the driver back
    // the RS-485 parameters it had before.
    SysError KeyRtsByDriver();

    // Tells the line observers a remark about how the line is run (kNote).
    void Note(std::string_view text) const;
    // Tells the line observers that the bytes read so far make one chunk, as
    // the caller's completion rule decided (kReadEnd).
    void MarkReadEnd() const;

    // Discards what is queued in the named direction(s).
    SysError Purge(PurgeWhat what);

    // Bytes waiting in the input queue.
    SysError QueuedInput(std::size_t& count) const;

    // Reads what is there, without waiting: got is 0 when nothing is queued.
    // A device that has gone away (hung up, unplugged) reports EIO, ENXIO or
    // ENODEV (on Windows error 1167 and its family); SysError::DeviceGone()
    // tells.
    SysError Read(std::uint8_t* buffer, std::size_t size, std::size_t& got);

    // Writes as much as the device takes now, without waiting. On Windows
    // the driver takes the whole write while no earlier one is pending.
    // startedNs, when given, receives the moment the write call started (the
    // time stamp the line observers see): a transmission is timed from it.
    SysError Write(const std::uint8_t* data, std::size_t size, std::size_t& written,
                   std::int64_t* startedNs = nullptr);

    // Writes all bytes, waiting for the device to take them, at most
    // timeoutMs in total (kWaitForever: no limit) and giving up when stop is
    // set. ETIMEDOUT or ECANCELED when the wait ended without all bytes written.
    // startedNs as for Write, of the first write call (the call itself when
    // there is nothing to write).
    SysError WriteAll(const std::uint8_t* data, std::size_t size, int timeoutMs,
                      const ManualResetEvent* stop = nullptr, std::int64_t* startedNs = nullptr);

    // Waits until the device is readable (or writable, with forWrite), one of
    // the events is set, or timeoutMs passes. eventIndex receives the index of
    // the set event when the result is DeviceWait::Event.
    DeviceWait Wait(bool forWrite, std::initializer_list<const ManualResetEvent*> events,
                    int timeoutMs, int* eventIndex = nullptr) const;

    // As Wait, watching both directions at once: the device counts as ready
    // when it is readable (with forRead) or writable (with forWrite); readable
    // and writable then tell which. With neither direction asked, the device
    // is still watched for a hang-up (DeviceWait::Gone).
    DeviceWait WaitReadOrWrite(bool forRead, bool forWrite,
                               std::initializer_list<const ManualResetEvent*> events, int timeoutMs,
                               int* eventIndex, bool* readable, bool* writable) const;

    // The path the device was opened with (kept after Close).
    const std::string& Path() const {
        return path_;
    }

  private:
    void Notify(LineEventKind kind, std::int64_t timeNs, std::span<const std::uint8_t> bytes,
                bool done) const;
    // Tells the observers, once an opening, that the device has gone when the
    // error says so; returns the error.
    SysError WatchGone(SysError error) const;
    SysError SetModemLine(int line, bool on, LineEventKind kind);

#ifdef _WIN32
    struct Overlapped;          // the handle and the pending read and write
    Overlapped* io_ = nullptr;  // owned; null while closed
#else
    int fd_ = -1;
    // The driver's RS-485 parameters from before KeyRtsByDriver, to be given
    // back at Close (the system's record, kept as plain words).
    std::array<std::uint32_t, 8> rs485Before_{};
    bool rs485Changed_ = false;
#endif
    std::string path_;
    // The observers have been told that the device has gone (since Open).
    mutable std::atomic<bool> goneTold_{false};
};

// Transmission time of one character in bits: start bit, data bits, parity
// bit if any, stop bits.
double BitsPerCharacter(const LineSettings& settings);

}  // namespace velmora::platform
