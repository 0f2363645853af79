#include "modbus/CAsyncSerialPort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "modbus/CRuntimeException.h"
#include "platform/Clock.h"
#include "platform/PreciseHold.h"
#include "text/Tr.h"

namespace velmora::modbus {

using platform::DeviceWait;
using platform::PurgeWhat;
using platform::SysError;

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

// Milliseconds from now until deadlineNs, rounded up, never below 0.
int MsUntil(std::int64_t deadlineNs, std::int64_t nowNs) {
    const std::int64_t left = deadlineNs - nowNs;
    if (left <= 0) return 0;
    return static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
}

}  // namespace

CAsyncSerialPort::CAsyncSerialPort() = default;

CAsyncSerialPort::~CAsyncSerialPort() {
    Close();
}

bool CAsyncSerialPort::Connect(int portNumber, int baud) {
    Close();
    portNumber_ = portNumber;
    openError_ = {};
    try {
        Open(portNumber, true);
        const platform::LineSettings line{baud, 8, platform::Parity::None, platform::StopBits::One};
        if (SysError e = device_.Configure(line)) throw CRuntimeException(e);
        lineInForce_ = line;
        driverKeysRts_ = false;
        if (rtsKeying.load() == RtsKeying::Driver) HandRtsToDriver();
        notedRule_ = -1;
        NoteReplyEnd(replyEnd.load());
        busy_ = false;
        readIntervalMs_ = std::max(0, interByteTimeout.load());
        writeMultiplierMs_ = std::max(0, writeWaitTimeout.load() - 20);
        if (SysError e = device_.Purge(PurgeWhat::Both)) throw CRuntimeException(e);
    } catch (const CRuntimeException& error) {
        openError_ = error.SystemError();
        ReportError(error);
        // A half-set-up device is not kept: it would stay locked against
        // every other opener until the next Connect.
        CSerialPort::Close();
        return false;
    }
    goneCode_ = 0;
    {
        std::lock_guard guard(replyEndLock_);
        replyEnd_.Forget();
        replyExpected_ = false;
    }
    stop_.Reset();
    writePending_.Reset();
    readerReady_.Reset();
    // A failure to start is reported to the message-box hook; transactions then time out.
    if (Start()) readerReady_.Wait(kReaderStartWaitMs);
    return true;
}

void CAsyncSerialPort::Close() {
    if (ThreadHeld()) {
        stop_.Set();
        // The reader watches the stop event in every wait, so it ends at
        // once. A thread cannot be ended forcibly here; should it be slow, the
        // device is still not closed under it.
        if (!WaitForEnd(kEndWaitMs)) WaitForEnd(platform::kWaitForever);
        stop_.Reset();
    }
    CSerialPort::Close();
}

bool CAsyncSerialPort::Send(const std::uint8_t* data, std::size_t length, int& errorCode) {
    bool refusedAsBusy = false;
    bool handedToReader = false;
    try {
        if (length > kBufferSize) throw CRuntimeException(N_("发送数据过长！"));
        if (!IsOpen()) throw CRuntimeException(N_("设备没有连接！"));
        if (busy_.load()) {
            refusedAsBusy = true;
            throw CRuntimeException(N_("数据发送忙！"));
        }
        if (const int gone = goneCode_.load()) throw CRuntimeException(SysError{gone, "write"});
        if (length > 0) std::memcpy(transmitBuffer_.data(), data, length);
        busy_ = true;
        writePending_.Reset();
        writeDone_.Reset();
        PrepareForReply(transmitBuffer_.data(), length);
        Transmit(length, handedToReader);
        errorCode = 0;
        return true;
    } catch (const CRuntimeException& error) {
        ReportError(error);
        errorCode = error.ErrorCode();
        // A refused Send leaves the port ready for the next one, except while
        // a write is still pending: its bytes are still taken from the
        // transmit buffer, and the reader clears the flag when it ends.
        if (!refusedAsBusy && !handedToReader) busy_ = false;
        return false;
    }
}

void CAsyncSerialPort::PrepareForReply(const std::uint8_t* request, std::size_t length) {
    const ReplyEndRule rule = replyEnd.load();
    ruleInForce_ = rule;
    NoteReplyEnd(rule);
    if (rule == ReplyEndRule::Length) {
        // A board that keeps talking does not hold the request back for
        // longer than a reply's silence would.
        const std::int64_t silenceNs = InterFrameSilenceNs(lineSettings);
        const std::int64_t giveUpNs =
            platform::MonotonicNs() + std::int64_t{readIntervalMs_} * kNsPerMs;
        for (;;) {
            const std::int64_t quietNs = lastReceivedNs_.load() + silenceNs;
            const std::int64_t nowNs = platform::MonotonicNs();
            if (nowNs >= quietNs || nowNs >= giveUpNs) break;
            platform::SleepUntilNs(std::min(quietNs, giveUpNs));
        }
    }
    std::lock_guard guard(replyEndLock_);
    if (rule == ReplyEndRule::Length)
        replyEnd_.Expect(request, length);
    else
        replyEnd_.Forget();
    replyExpected_ = replyEnd_.Expecting();
}

void CAsyncSerialPort::NoteReplyEnd(ReplyEndRule rule) {
    if (notedRule_.exchange(static_cast<int>(rule)) == static_cast<int>(rule)) return;
    device_.Note(rule == ReplyEndRule::Length
                     ? "reply end: length (a reply is complete at its last byte)"
                     : "reply end: gap (a reply is complete after 60 ms of silence)");
}

bool CAsyncSerialPort::ReplyEndsChunk(const std::uint8_t* chunk, std::size_t length) {
    if (!replyExpected_.load()) return false;
    std::lock_guard guard(replyEndLock_);
    if (!replyEnd_.Complete(chunk, length)) return false;
    // One reply to one request: what follows it is a chunk of its own.
    replyEnd_.Forget();
    replyExpected_ = false;
    return true;
}

void CAsyncSerialPort::HandRtsToDriver() {
    const SysError refused = device_.KeyRtsByDriver();
    if (!refused) {
        driverKeysRts_ = true;
        device_.Note("RTS keyed by the driver (RS-485 mode)");
        return;
    }
    const std::string why = refused.Text();
    device_.Note("RS-485 mode refused by the driver (" + why + "): RTS keyed by the tool");
    std::lock_guard guard(refusalLock_);
    if (!refusalTold_) keyingRefusal_ = why;
}

std::string CAsyncSerialPort::TakeKeyingRefusal() {
    std::lock_guard guard(refusalLock_);
    if (refusalTold_ || keyingRefusal_.empty()) return {};
    refusalTold_ = true;
    return std::move(keyingRefusal_);
}

void CAsyncSerialPort::Transmit(std::size_t length, bool& handedToReader) {
    if (SysError e = device_.Purge(PurgeWhat::Output)) throw CRuntimeException(e);
    // The driver's RS-485 mode keys RTS by itself, at the UART's own pace.
    const bool keyedHere = !driverKeysRts_.load();
    // From the write to the drop of RTS nothing ordinary may delay the thread.
    std::optional<platform::RealTimeSection> realTime;
    if (keyedHere) realTime.emplace();
    if (keyedHere)
        if (SysError e = device_.SetRts(true)) throw CRuntimeException(e);
    std::int64_t startNs = platform::MonotonicNs();
    std::size_t written = 0;
    const SysError writeError = device_.Write(transmitBuffer_.data(), length, written, &startNs);
    if (!writeError) {
        if (written == length) {
            busy_ = false;  // before write-done, so that the next Send finds the port free
            writeDone_.Set();
        } else {
            writeOffset_ = written;
            writeDeadlineNs_ =
                startNs + (std::int64_t{writeMultiplierMs_} * static_cast<std::int64_t>(length) +
                           kWriteConstantMs) *
                              kNsPerMs;
            writeLength_ = length;
            handedToReader = true;
            writePending_.Set();
        }
    }
    // RTS keys the line for the request's time on the wire from the moment the
    // write started, however the write went: the last stop bit and 0.6 of a
    // character beyond it. Keyed by the driver, Send still returns after that
    // time, so that the reply is awaited from the same moment.
    const std::int64_t lineEndNs = startNs + TransmissionTimeNs(lineSettings, length);
    if (keyedHere) {
        platform::HoldUntilNs(lineEndNs);
        if (SysError e = device_.SetRts(false)) throw CRuntimeException(e);
    } else {
        platform::SleepUntilNs(lineEndNs);
    }
    if (writeError) throw CRuntimeException(writeError);
}

std::int64_t CAsyncSerialPort::TransmissionTimeNs(const platform::LineSettings& line,
                                                  std::size_t length) {
    if (line.baud <= 0) return 0;
    const double ns =
        platform::BitsPerCharacter(line) / line.baud * 1e9 * (static_cast<double>(length) + 0.6);
    return static_cast<std::int64_t>(std::ceil(ns));
}

std::int64_t CAsyncSerialPort::InterFrameSilenceNs(const platform::LineSettings& line) {
    constexpr std::int64_t kFastLineSilenceNs = 1'750'000;
    if (line.baud > 19200) return kFastLineSilenceNs;
    if (line.baud <= 0) return 0;
    return static_cast<std::int64_t>(
        std::ceil(3.5 * platform::BitsPerCharacter(line) / line.baud * 1e9));
}

std::uint32_t CAsyncSerialPort::CopyReceived(std::uint8_t* destination,
                                             std::size_t capacity) const {
    std::lock_guard guard(receiveLock_);
    std::memcpy(destination, receiveBuffer_.data(), std::min(capacity, kBufferSize));
    return receivedCount_;
}

std::uint32_t CAsyncSerialPort::ReceivedCount() const {
    std::lock_guard guard(receiveLock_);
    return receivedCount_;
}

void CAsyncSerialPort::SetReceivedCount(std::uint32_t count) {
    std::lock_guard guard(receiveLock_);
    receivedCount_ = count;
}

bool CAsyncSerialPort::RaiseDtr() {
    if (SysError e = device_.SetDtr(true)) {
        openError_ = e;
        ReportError(CRuntimeException(e));
        return false;
    }
    return true;
}

void CAsyncSerialPort::OnError(const std::string& /*message*/) {}

void CAsyncSerialPort::ReportError(const CRuntimeException& error) {
    std::string text;
    error.GetErrorMessage(text);
    OnError(text);
}

int CAsyncSerialPort::Run() {
    RaiseToHighestPriority();  // refused for an ordinary user: go on at normal priority

    std::array<std::uint8_t, kBufferSize> chunk;
    std::size_t chunkLength = 0;
    std::int64_t lastByteNs = 0;
    bool reading = true;
    bool writing = false;

    const auto endWrite = [&](const SysError& error) {
        writing = false;
        busy_ = false;  // before the event, so that the next Send finds the port free
        if (error) {
            writeFailed_.Set();
            ReportError(CRuntimeException(error));
        } else {
            writeDone_.Set();
        }
    };
    // The read side failed: no read is pending any more. A device that has
    // gone also fails the pending write and every later Send.
    const auto endReading = [&](const SysError& error) {
        reading = false;
        chunkLength = 0;
        if (error.DeviceGone()) {
            goneCode_ = error.code;
            if (writing) {
                endWrite(error);
                return;
            }
        }
        ReportError(CRuntimeException(error));
    };
    // Each chunk starts on an empty input queue: what came between two chunks
    // is discarded.
    const auto issueRead = [&] {
        chunkLength = 0;
        if (replyExpected_.load()) {
            std::lock_guard guard(replyEndLock_);
            replyEnd_.Restart();
        }
        if (SysError e = device_.Purge(PurgeWhat::Input)) endReading(e);
    };
    const auto completeRead = [&] {
        device_.MarkReadEnd();
        {
            std::lock_guard guard(receiveLock_);
            std::memcpy(receiveBuffer_.data(), chunk.data(), chunkLength);
            receivedCount_ = static_cast<std::uint32_t>(chunkLength);  // stored before the signal
        }
        // The next chunk's empty queue is made before anyone learns of this
        // one: a request sent on the signal must not have its reply purged by
        // a reader that the machine held back between the two.
        issueRead();
        dataReceived_.Set();
    };

    issueRead();
    readerReady_.Set();
    for (;;) {
        std::int64_t nowNs = platform::MonotonicNs();
        int timeoutMs = platform::kWaitForever;
        const std::int64_t gapEndNs = lastByteNs + std::int64_t{readIntervalMs_} * kNsPerMs;
        if (reading && chunkLength > 0) timeoutMs = MsUntil(gapEndNs, nowNs);
        if (writing) {
            const int writeMs = MsUntil(writeDeadlineNs_.load(), nowNs);
            timeoutMs = timeoutMs < 0 ? writeMs : std::min(timeoutMs, writeMs);
        }

        int eventIndex = -1;
        bool readable = false;
        bool writable = false;
        DeviceWait outcome;
        if (reading || writing) {
            outcome = device_.WaitReadOrWrite(reading, writing, {&stop_, &writePending_}, timeoutMs,
                                              &eventIndex, &readable, &writable);
        } else {
            // Nothing to do with the device: it is not polled at all, so a
            // hung-up device cannot wake this thread again and again.
            eventIndex = platform::WaitForAny({&stop_, &writePending_}, timeoutMs);
            outcome = eventIndex >= 0                         ? DeviceWait::Event
                      : eventIndex == platform::kWaitTimedOut ? DeviceWait::TimedOut
                                                              : DeviceWait::Failed;
        }
        ++readerWakeups_;
        nowNs = platform::MonotonicNs();

        switch (outcome) {
            case DeviceWait::Event:
                if (eventIndex == 0) return 0;
                writePending_.Reset();
                if (const int gone = goneCode_.load()) {
                    writing = true;
                    endWrite(SysError{gone, "write"});
                } else {
                    writing = writeLength_.load() > writeOffset_.load();
                    if (!writing) endWrite({});
                }
                break;
            case DeviceWait::Ready:
                if (readable && reading) {
                    std::size_t got = 0;
                    if (SysError e = device_.Read(chunk.data() + chunkLength,
                                                  kBufferSize - chunkLength, got)) {
                        endReading(e);
                    } else if (got > 0) {
                        chunkLength += got;
                        lastByteNs = nowNs;
                        lastReceivedNs_ = platform::MonotonicNs();
                        if (chunkLength == kBufferSize || ReplyEndsChunk(chunk.data(), chunkLength))
                            completeRead();
                    }
                }
                if (writable && writing) {
                    const std::size_t offset = writeOffset_.load();
                    const std::size_t length = writeLength_.load();
                    std::size_t written = 0;
                    if (SysError e = device_.Write(transmitBuffer_.data() + offset, length - offset,
                                                   written)) {
                        endWrite(e);
                    } else {
                        writeOffset_ = offset + written;
                        if (offset + written == length) endWrite({});
                    }
                }
                break;
            case DeviceWait::TimedOut:
                if (reading && chunkLength > 0 && nowNs >= gapEndNs) completeRead();
                if (writing && nowNs >= writeDeadlineNs_.load()) {
                    // The driver's write time-out: the rest is dropped and the
                    // write ends with what went out.
                    device_.Purge(PurgeWhat::Output);
                    endWrite({});
                }
                break;
            case DeviceWait::Gone:
                endReading(SysError::Of(platform::Cause::kDeviceGone, "poll"));
                if (writing) endWrite(SysError::Of(platform::Cause::kDeviceGone, "poll"));
                break;
            case DeviceWait::Failed:
                ReportError(CRuntimeException(SysError::Last("poll")));
                return 0;
        }
    }
}

}  // namespace velmora::modbus
