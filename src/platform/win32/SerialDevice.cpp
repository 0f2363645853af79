#include "platform/SerialDevice.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "FineTimer.h"
#include "Utf16.h"
#include "platform/Clock.h"

namespace velmora::platform {

namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr DWORD kQueueBytes = 4096;
// A pending read waits as long as it takes for the first byte, then ends
// once the line has been quiet this long (or its buffer is full).
constexpr DWORD kReadGapMs = 1;

// Ports without modem-control lines (Wine's COM port on a pseudo-terminal,
// some virtual ports) refuse EscapeCommFunction with one of these.
bool NoModemLines(DWORD code) {
    return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
           code == ERROR_INVALID_PARAMETER || code == ERROR_CALL_NOT_IMPLEMENTED;
}

BYTE ToDcbParity(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return ODDPARITY;
        case Parity::Even:
            return EVENPARITY;
        case Parity::None:
            break;
    }
    return NOPARITY;
}

BYTE ToDcbStopBits(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::OnePointFive:
            return ONE5STOPBITS;
        case StopBits::Two:
            return TWOSTOPBITS;
        case StopBits::One:
            break;
    }
    return ONESTOPBIT;
}

}  // namespace

// One overlapped operation: its OVERLAPPED, its own manual-reset event and
// whether the driver still holds it. In a namespace of its own rather than
// the file's anonymous one: SerialDevice::Overlapped holds two, and a member's
// type must not be file-local once this file is compiled in a unity batch.
namespace overlapped_io {

struct PendingIo {
    OVERLAPPED overlapped{};
    bool pending = false;

    PendingIo() { overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~PendingIo() {
        if (overlapped.hEvent != nullptr) ::CloseHandle(overlapped.hEvent);
    }
    PendingIo(const PendingIo&) = delete;
    PendingIo& operator=(const PendingIo&) = delete;

    HANDLE Event() const { return overlapped.hEvent; }
    void Rearm() {
        const HANDLE event = overlapped.hEvent;
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        ::ResetEvent(event);
    }
};

}  // namespace overlapped_io

// Reads: one overlapped read is kept with the driver. The comm time-outs make
// it end just after bytes have arrived (with all that is there), so its
// completion is "the device is readable"; Read hands out what it brought.
// Writes: the driver takes a whole write at once; Write leaves it pending and
// only the next Write (or WriteAll) waits for it.
//
// The reader side (Read, the waits, purging the input) and the writer side
// (Write, purging the output) may run on two threads; each has its lock.
struct SerialDevice::Overlapped {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool rtsOn = false;
    bool dtrOn = false;

    std::mutex readLock;
    overlapped_io::PendingIo read;
    std::array<std::uint8_t, kReadChunk> readBuffer{};
    std::size_t readyBegin = 0;  // bytes read and not yet handed out
    std::size_t readyEnd = 0;
    DWORD readError = 0;  // how the last read ended, handed out by Read

    std::mutex writeLock;
    overlapped_io::PendingIo write;
    std::vector<std::uint8_t> writeBuffer;

    bool HasReadyInput() const { return readyEnd > readyBegin || readError != 0; }

    // Takes in the pending read if it has ended (wait: until it has).
    void CollectRead(bool wait) {
        if (!read.pending) return;
        DWORD n = 0;
        if (!::GetOverlappedResult(handle, &read.overlapped, &n, wait ? TRUE : FALSE)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_IO_INCOMPLETE) return;
            readError = code;
        }
        read.pending = false;
        readyBegin = 0;
        readyEnd = n;
    }

    // Gives the driver a read when none is pending and nothing is waiting to
    // be handed out. A read that the driver ends at once is taken in at once.
    void IssueRead() {
        if (read.pending || HasReadyInput()) return;
        read.Rearm();
        readyBegin = readyEnd = 0;
        if (::ReadFile(handle, readBuffer.data(), static_cast<DWORD>(readBuffer.size()), nullptr,
                       &read.overlapped)) {
            read.pending = true;
            CollectRead(true);
            return;
        }
        const DWORD code = ::GetLastError();
        if (code == ERROR_IO_PENDING)
            read.pending = true;
        else
            readError = code;
    }

    // Ends the pending read and forgets what it brought.
    void DropInput() {
        if (read.pending) {
            ::CancelIoEx(handle, &read.overlapped);
            CollectRead(true);
        }
        readyBegin = readyEnd = 0;
        readError = 0;
    }

    // True when the last write has ended; its failure, if any, in error.
    bool CollectWrite(bool wait, DWORD& error) {
        error = 0;
        if (!write.pending) return true;
        DWORD n = 0;
        if (!::GetOverlappedResult(handle, &write.overlapped, &n, wait ? TRUE : FALSE)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_IO_INCOMPLETE) return false;
            error = code;
        }
        write.pending = false;
        return true;
    }
};

SerialDevice::~SerialDevice() {
    Close();
}

SysError SerialDevice::Open(const std::string& path) {
    Close();
    const HANDLE handle =
        ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SysError::Last("CreateFile");
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Only a communications device has a DCB: a file or a console is refused.
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommState(handle, &dcb)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        return SysError{static_cast<int>(code != 0 ? code : ERROR_INVALID_HANDLE), "GetCommState"};
    }
    ::SetupComm(handle, kQueueBytes, kQueueBytes);
    // A read ends just after the first bytes (no total time-out: it waits for
    // them). Not the "return at once when a byte is there" setting
    // (MAXDWORD, MAXDWORD, n), which Wine does not keep. Writes have no
    // time-out: WriteAll keeps its own.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kReadGapMs;
    if (!::SetCommTimeouts(handle, &timeouts)) {
        const SysError error = SysError::Last("SetCommTimeouts");
        ::CloseHandle(handle);
        return error;
    }
    UseFineTimer();
    io_ = new Overlapped;
    io_->handle = handle;
    io_->rtsOn = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    io_->dtrOn = dcb.fDtrControl == DTR_CONTROL_ENABLE;
    path_ = path;
    goneTold_ = false;
    Notify(LineEventKind::kOpened, MonotonicNs(), {}, true);
    return {};
}

void SerialDevice::Close() {
    if (!io_) return;
    {
        std::scoped_lock guard(io_->readLock, io_->writeLock);
        // Pending I/O must end before its buffers and events go.
        ::PurgeComm(io_->handle, PURGE_RXABORT | PURGE_TXABORT | PURGE_RXCLEAR | PURGE_TXCLEAR);
        io_->DropInput();
        DWORD ignored = 0;
        if (io_->write.pending) {
            ::CancelIoEx(io_->handle, &io_->write.overlapped);
            io_->CollectWrite(true, ignored);
        }
        ::CloseHandle(io_->handle);
    }
    delete io_;
    io_ = nullptr;
    Notify(LineEventKind::kClosed, MonotonicNs(), {}, true);
}

void SerialDevice::Notify(LineEventKind kind, std::int64_t timeNs,
                          std::span<const std::uint8_t> bytes, bool done) const {
    NotifyLineObservers(LineEvent{kind, timeNs, path_, bytes, done});
}

SysError SerialDevice::Configure(const LineSettings& settings) {
    if (!io_) return SysError{ERROR_INVALID_HANDLE, "SetCommState"};
    if (settings.baud <= 0 || settings.dataBits < 5 || settings.dataBits > 8)
        return SysError{ERROR_INVALID_PARAMETER, "SetCommState"};
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(io_->handle, &dcb)) return SysError::Last("GetCommState");
    dcb.BaudRate = static_cast<DWORD>(settings.baud);
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    dcb.Parity = ToDcbParity(settings.parity);
    dcb.StopBits = ToDcbStopBits(settings.stopBits);
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != Parity::None ? TRUE : FALSE;
    // No flow control of any kind; the modem lines stay as they were set.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // A framing or parity error must not stop the I/O until ClearCommError.
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = io_->dtrOn ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = io_->rtsOn ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    if (!::SetCommState(io_->handle, &dcb)) return SysError::Last("SetCommState");
    return {};
}

SysError SerialDevice::KeyRtsByDriver() {
    // Windows has no RS-485 mode of the driver to ask for.
    return SysError{ERROR_NOT_SUPPORTED, "RS-485 mode"};
}

SysError SerialDevice::SetRts(bool on) {
    return SetModemLine(on ? SETRTS : CLRRTS, on,
                        on ? LineEventKind::kRtsOn : LineEventKind::kRtsOff);
}

SysError SerialDevice::SetDtr(bool on) {
    return SetModemLine(on ? SETDTR : CLRDTR, on,
                        on ? LineEventKind::kDtrOn : LineEventKind::kDtrOff);
}

// line is the EscapeCommFunction request (SETRTS, CLRDTR, ...).
SysError SerialDevice::SetModemLine(int line, bool on, LineEventKind kind) {
    // Stamped when the call starts: the line cannot change before that, so a
    // drop is never reported earlier than it happened.
    const std::int64_t startNs = MonotonicNs();
    const bool rts = kind == LineEventKind::kRtsOn || kind == LineEventKind::kRtsOff;
    const char* op = rts ? (on ? "EscapeCommFunction(SETRTS)" : "EscapeCommFunction(CLRRTS)")
                         : (on ? "EscapeCommFunction(SETDTR)" : "EscapeCommFunction(CLRDTR)");
    SysError error;
    if (!io_) {
        error = SysError{ERROR_INVALID_HANDLE, op};
    } else if (const int refused = TakeLineChangeRefusal(path_, kind)) {
        error = SysError{refused, op};
    } else if (::EscapeCommFunction(io_->handle, static_cast<DWORD>(line)) ||
               NoModemLines(::GetLastError())) {
        (rts ? io_->rtsOn : io_->dtrOn) = on;
    } else {
        error = WatchGone(SysError::Last(op));
    }
    Notify(kind, startNs, {}, error.ok());
    return error;
}

SysError SerialDevice::Purge(PurgeWhat what) {
    if (!io_) return SysError{ERROR_INVALID_HANDLE, "PurgeComm"};
    if (what != PurgeWhat::Output) {
        std::lock_guard guard(io_->readLock);
        if (!::PurgeComm(io_->handle, PURGE_RXABORT | PURGE_RXCLEAR))
            return WatchGone(SysError::Last("PurgeComm"));
        io_->DropInput();
    }
    if (what != PurgeWhat::Input) {
        std::lock_guard guard(io_->writeLock);
        if (!::PurgeComm(io_->handle, PURGE_TXABORT | PURGE_TXCLEAR))
            return WatchGone(SysError::Last("PurgeComm"));
        DWORD ignored = 0;
        io_->CollectWrite(true, ignored);
    }
    return {};
}

SysError SerialDevice::QueuedInput(std::size_t& count) const {
    count = 0;
    if (!io_) return SysError{ERROR_INVALID_HANDLE, "ClearCommError"};
    std::lock_guard guard(io_->readLock);
    io_->CollectRead(false);
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(io_->handle, &errors, &status)) return SysError::Last("ClearCommError");
    count = io_->readyEnd - io_->readyBegin + status.cbInQue;
    return {};
}

SysError SerialDevice::Read(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (!io_) return SysError{ERROR_INVALID_HANDLE, "ReadFile"};
    if (size == 0) return {};
    std::lock_guard guard(io_->readLock);
    io_->CollectRead(false);
    io_->IssueRead();
    if (io_->readyEnd > io_->readyBegin) {
        got = std::min(size, io_->readyEnd - io_->readyBegin);
        std::copy_n(io_->readBuffer.data() + io_->readyBegin, got, buffer);
        io_->readyBegin += got;
        Notify(LineEventKind::kRead, MonotonicNs(), {buffer, got}, true);
        return {};
    }
    if (io_->readError != 0) {
        const SysError error{static_cast<int>(io_->readError), "ReadFile"};
        io_->readError = 0;
        return WatchGone(error);
    }
    return {};
}

SysError SerialDevice::Write(const std::uint8_t* data, std::size_t size, std::size_t& written,
                             std::int64_t* startedNs) {
    written = 0;
    if (!io_) return SysError{ERROR_INVALID_HANDLE, "WriteFile"};
    if (size == 0) return {};
    std::lock_guard guard(io_->writeLock);
    DWORD failed = 0;
    if (!io_->CollectWrite(false, failed)) return {};  // the last write still holds the driver
    if (failed != 0) return WatchGone(SysError{static_cast<int>(failed), "WriteFile"});
    const std::int64_t startNs = MonotonicNs();
    if (startedNs) *startedNs = startNs;
    // The driver reads the bytes while the write is pending: they must stay put.
    io_->writeBuffer.assign(data, data + size);
    io_->write.Rearm();
    if (!::WriteFile(io_->handle, io_->writeBuffer.data(), static_cast<DWORD>(size), nullptr,
                     &io_->write.overlapped)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_IO_PENDING)
            return WatchGone(SysError{static_cast<int>(code), "WriteFile"});
        io_->write.pending = true;
    }
    written = size;
    Notify(LineEventKind::kWritten, startNs, {data, written}, true);
    return {};
}

DeviceWait SerialDevice::WaitReadOrWrite(bool forRead, bool forWrite,
                                         std::initializer_list<const ManualResetEvent*> events,
                                         int timeoutMs, int* eventIndex, bool* readable,
                                         bool* writable) const {
    if (!io_) return DeviceWait::Failed;
    if (events.size() + 2 > MAXIMUM_WAIT_OBJECTS) return DeviceWait::Failed;
    std::vector<HANDLE> handles;
    for (const ManualResetEvent* e : events)
        handles.push_back(e->Handle());
    const std::size_t eventCount = handles.size();
    const Deadline deadline(timeoutMs);
    for (;;) {
        bool canRead = false;
        bool canWrite = false;
        handles.resize(eventCount);
        if (forRead) {
            std::lock_guard guard(io_->readLock);
            io_->CollectRead(false);
            io_->IssueRead();
            canRead = io_->HasReadyInput();
            if (!canRead) handles.push_back(io_->read.Event());
        }
        if (forWrite) {
            std::lock_guard guard(io_->writeLock);
            // A failed write shows in the next Write: the device counts as writable.
            DWORD failed = 0;
            canWrite = io_->CollectWrite(false, failed);
            if (!canWrite) handles.push_back(io_->write.Event());
        }
        const bool ready = canRead || canWrite;
        // The events come first, as a set event wins over a ready device.
        const DWORD waitMs = ready ? 0
                             : deadline.Infinite()
                                 ? INFINITE
                                 : static_cast<DWORD>(deadline.RemainingMsForPoll());
        DWORD rc = WAIT_TIMEOUT;
        if (!handles.empty()) {
            rc = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                          waitMs);
        } else if (waitMs != 0) {
            // Nothing at all to wait for: only the time-out can end the wait.
            if (waitMs == INFINITE) return DeviceWait::Failed;
            SleepMs(static_cast<int>(waitMs));
        }
        if (rc == WAIT_FAILED) return DeviceWait::Failed;
        if (rc != WAIT_TIMEOUT && rc - WAIT_OBJECT_0 < eventCount) {
            if (eventIndex) *eventIndex = static_cast<int>(rc - WAIT_OBJECT_0);
            return DeviceWait::Event;
        }
        if (ready) {
            if (readable) *readable = canRead;
            if (writable) *writable = canWrite;
            return DeviceWait::Ready;
        }
        // A read or write has ended (taken in on the next round: a read that
        // timed out with nothing is simply issued again), or time is up.
        if (rc == WAIT_TIMEOUT && deadline.Expired()) return DeviceWait::TimedOut;
    }
}

}  // namespace velmora::platform
