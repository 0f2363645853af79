#include "hart/CMySerialPort.h"

#include <cctype>
#include <cmath>

#include "hart/CMyHRTimer.h"
#include "hart/LineTime.h"
#include "platform/Clock.h"
#include "platform/ComPorts.h"

namespace velmora::hart {

namespace {

// The line settles (and a port just closed by another program is released)
// before the device is opened again.
constexpr int kWaitBeforeOpenMs = 200;
// A write that the device has not taken by its line time plus this is given up.
constexpr int kWriteGraceMs = 1000;
constexpr int kReaderStartWaitMs = 1000;

bool ToParity(int code, platform::Parity& parity) {
    switch (code) {
        case 0:
            parity = platform::Parity::None;
            return true;
        case 1:
            parity = platform::Parity::Odd;
            return true;
        case 2:
            parity = platform::Parity::Even;
            return true;
        default:
            return false;  // mark and space: not offered by the serial layer
    }
}

}  // namespace

std::string DevicePathForPortName(const std::string& name) {
    // A device path is taken as it is, even when "com" occurs in it.
    if (!name.empty() && name[0] == '/') return name;
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t at = upper.find("COM");
    if (at == std::string::npos) return name;
    int number = 0;
    bool digits = false;
    for (std::size_t i = at + 3;
         i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        digits = true;
        number = number * 10 + (name[i] - '0');
        if (number > platform::kMaxComNumber) return {};
    }
    if (!digits) return {};
    return platform::ComDevicePath(number);
}

CMySerialPort::CMySerialPort() = default;

CMySerialPort::~CMySerialPort() {
    Close();
}

void CMySerialPort::OnReceive(const std::uint8_t*, std::size_t) {}

std::string CMySerialPort::Name() const {
    std::lock_guard guard(stateLock_);
    return name_;
}

platform::SysError CMySerialPort::OpenError() const {
    std::lock_guard guard(stateLock_);
    return openError_;
}

platform::SysError CMySerialPort::LastWriteError() const {
    std::lock_guard guard(stateLock_);
    return lastWriteError_;
}

int CMySerialPort::Open(const std::string& name) {
    // A device that has gone away is opened anew even under the same name.
    if (open_.load() && !deviceGone_.load() && Name() == name && baud_ == kHartBaud &&
        dataBits_ == kHartDataBits && stopBitsCode_ == kHartStopBitsCode &&
        parityCode_ == kHartParityCode)
        return 1;
    Close();

    platform::SysError error;
    {
        std::lock_guard guard(lock_);
        platform::SleepMs(kWaitBeforeOpenMs);
        const std::string path = DevicePathForPortName(name);
        if (path.empty()) {
            error = platform::SysError::Of(platform::Cause::kNotFound, "open");
        } else {
            error = device_.Open(path);
        }
        if (error.ok())
            error = ConfigureLocked(kHartBaud, kHartDataBits, kHartStopBitsCode, kHartParityCode);
        if (error.ok()) {
            device_.Purge(platform::PurgeWhat::Both);
        } else {
            // A device opened but not configured is released at once, so that
            // the failed port is not kept from other programs.
            device_.Close();
        }
    }
    {
        std::lock_guard guard(stateLock_);
        openError_ = error;
        if (error.ok()) name_ = name.substr(0, kMaxNameLength);
    }
    if (!error.ok()) return 0;

    open_.store(true);
    baud_ = kHartBaud;
    dataBits_ = kHartDataBits;
    stopBitsCode_ = kHartStopBitsCode;
    parityCode_ = kHartParityCode;
    LowerRts();
    RaiseDtr();
    deviceGone_.store(false);
    stopEvent_.Reset();
    readerListening_.Reset();
    readerRunning_.store(true);
    if (reader_.Start([this] { ReaderBody(); })) {
        // The reader purges the line when it starts; bytes that come after
        // Open has returned must not fall into that purge.
        readerListening_.Wait(kReaderStartWaitMs);
    } else {
        readerRunning_.store(false);
    }
    return 1;
}

void CMySerialPort::Close() {
    if (reader_.Started()) {
        stopEvent_.Set();
        reader_.Join();
    }
    readerRunning_.store(false);
    deviceGone_.store(false);
    stopEvent_.Reset();
    {
        std::lock_guard guard(stateLock_);
        name_.clear();
    }
    open_.store(false);
    baud_ = dataBits_ = stopBitsCode_ = parityCode_ = -1;
    std::lock_guard guard(lock_);
    device_.Close();
}

int CMySerialPort::SetCommParams(int baud, int dataBits, int stopBitsCode, int parityCode) {
    std::lock_guard guard(lock_);
    const int ok = ConfigureLocked(baud, dataBits, stopBitsCode, parityCode).ok() ? 1 : 0;
    // WriteTimed counts its line time with the settings in force.
    if (ok && open_.load()) {
        baud_ = baud;
        dataBits_ = dataBits;
        stopBitsCode_ = stopBitsCode;
        parityCode_ = parityCode;
    }
    return ok;
}

platform::SysError CMySerialPort::ConfigureLocked(int baud, int dataBits, int stopBitsCode,
                                                  int parityCode) {
    platform::LineSettings settings;
    settings.baud = baud;
    settings.dataBits = dataBits;
    settings.stopBits = StopBitsOfCode(stopBitsCode);
    if (!ToParity(parityCode, settings.parity))
        return platform::SysError::Of(platform::Cause::kInvalid, "configure");
    return device_.Configure(settings);
}

int CMySerialPort::WriteTimed(const std::uint8_t* bytes, std::size_t count) {
    CMyHRTimer timer;
    if (!open_.load()) return 0;
    std::lock_guard guard(lock_);
    const double lineMs = LineTimeMs(count, baud_, dataBits_, stopBitsCode_, parityCode_);
    timer.Start();
    // Queued input is discarded, so a reply can only come from this request on.
    device_.Purge(platform::PurgeWhat::Both);
    const int budgetMs = static_cast<int>(std::ceil(lineMs)) + kWriteGraceMs;
    std::int64_t writeStartNs = timer.StartCount();
    const platform::SysError error =
        device_.WriteAll(bytes, count, budgetMs, nullptr, &writeStartNs);
    // The line time counts from the start of the write: counted from before
    // the purge, the purge's time would come off the half character.
    timer.StartAt(writeStartNs);
    {
        std::lock_guard state(stateLock_);
        lastWriteError_ = error;
    }
    if (!error.ok()) {
        if (error.DeviceGone()) deviceGone_.store(true);
        return 0;
    }
    timer.HoldUntilElapsedMs(lineMs);
    return 1;
}

// RTS is switched without the device lock: a reply's first byte may come in
// the last half character of the hold, and the reader then holds the lock for
// its read. Waiting for it (a thread of ordinary priority on a busy machine)
// could drop RTS milliseconds late. The modem-line call does not disturb a
// read, and the port is not closed while a request is being sent.
void CMySerialPort::RaiseRts() {
    if (!open_.load() || rtsKeying_ != 1) return;
    device_.SetRts(true);
}

void CMySerialPort::LowerRts() {
    if (!open_.load() || rtsKeying_ != 1) return;
    device_.SetRts(false);
}

void CMySerialPort::RaiseDtr() {
    if (!open_.load() || dtrOn_ != 1) return;
    std::lock_guard guard(lock_);
    device_.SetDtr(true);
}

void CMySerialPort::ReaderBody() {
    {
        std::lock_guard guard(lock_);
        device_.Purge(platform::PurgeWhat::Both);
    }
    readerListening_.Set();
    for (;;) {
        int index = -1;
        const platform::DeviceWait wait =
            device_.Wait(false, {&stopEvent_}, platform::kWaitForever, &index);
        if (wait == platform::DeviceWait::Event) break;
        bool gone = wait == platform::DeviceWait::Gone || wait == platform::DeviceWait::Failed;
        if (wait == platform::DeviceWait::Ready) gone = !Drain();
        if (gone) {
            deviceGone_.store(true);
            // The device has gone away: polling it again would return at once,
            // for ever. Only the stop event of Close is left to wait for.
            stopEvent_.Wait(platform::kWaitForever);
            break;
        }
    }
    readerRunning_.store(false);
}

bool CMySerialPort::Drain() {
    std::uint8_t buffer[kReadChunk];
    std::size_t queued = 0;
    std::size_t got = 0;
    {
        std::lock_guard guard(lock_);
        if (device_.QueuedInput(queued)) queued = 0;
        // Readable with nothing queued: a hang-up shows itself only in the
        // read (end of file or EIO). Bytes that arrived meanwhile are kept.
        if (queued == 0 && device_.Read(buffer, sizeof buffer, got).DeviceGone()) return false;
    }
    if (queued == 0 && got == 0) {
        platform::SleepMs(1);  // nothing there after all: do not spin on it
        return true;
    }
    for (;;) {
        if (got > 0) OnReceive(buffer, got);
        if (got > 0 || queued == 0) platform::SleepMs(1);
        std::lock_guard guard(lock_);
        if (platform::SysError e = device_.QueuedInput(queued)) return !e.DeviceGone();
        if (queued == 0) return true;
        const std::size_t want = queued < kReadChunk ? queued : kReadChunk;
        got = 0;
        if (device_.Read(buffer, want, got).DeviceGone()) return false;
        if (got == 0) queued = 0;  // counted but not readable: wait a little
    }
}

}  // namespace velmora::hart
