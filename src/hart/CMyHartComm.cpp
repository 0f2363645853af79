/*
 * Runs one HART command from request frame to verdict. SendCommand builds the frame once, then
 * ExchangeOnce clears the receiver, keys RTS, writes and waits on two events. On the reader
 * thread, OnReceive feeds each byte through a state machine that fills the receive buffer and sets
 * those events, and EvaluateReply then reads the status from that buffer. The receiver's state and
 * the unique address share one lock, and methods ending in Locked expect it to be held. Command 0
 * has to succeed first, because the address ParseIdentity takes from its reply is what every other
 * command needs.
 */
#include "hart/CMyHartComm.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/PreciseHold.h"

namespace velmora::hart {

namespace {

// One preamble byte followed by something else counts as noise and sends the receiver back to the
// start.
constexpr std::size_t kMinPreambles = 2;

bool AllBytes(const UniqueAddress& address, std::uint8_t value) {
    return std::all_of(address.begin(), address.end(),
                       [value](std::uint8_t b) { return b == value; });
}

}  // namespace

CMyHartComm::CMyHartComm() = default;

CMyHartComm::~CMyHartComm() {
    // The reader calls OnReceive of this object: end it before the members go.
    Close();
}

bool CMyHartComm::SetRequestData(std::span<const std::uint8_t> data) {
    if (data.size() > kMaxRequestData) return false;
    // A shorter request leaves older bytes behind it in the array; requestLength_ keeps them out
    // of the frame.
    std::copy(data.begin(), data.end(), requestData_.begin());
    requestLength_ = data.size();
    return true;
}

std::vector<std::uint8_t> CMyHartComm::RequestData() const {
    return {requestData_.begin(), requestData_.begin() + requestLength_};
}

UniqueAddress CMyHartComm::GetUniqueAddress() const {
    std::lock_guard guard(rxLock_);
    return uniqueAddress_;
}

std::vector<std::uint8_t> CMyHartComm::ReceiveBuffer() const {
    std::lock_guard guard(rxLock_);
    return {rxBuffer_.begin(), rxBuffer_.begin() + std::min(rxLength_, rxBuffer_.size())};
}

std::uint8_t CMyHartComm::ReceiveState() const {
    std::lock_guard guard(rxLock_);
    return rxState_;
}

std::vector<std::uint8_t> CMyHartComm::BuildRequest() const {
    // GetUniqueAddress takes rxLock_, which is not recursive, so BuildRequest must not be called
    // with that lock held.
    return BuildRequestFrame(preambleCount_, FrameKindIsLong(), pollingAddress_, GetUniqueAddress(),
                             command_, std::span(requestData_.data(), requestLength_));
}

void CMyHartComm::OnReplyStatus(std::uint8_t, std::uint8_t) {}

void CMyHartComm::ResetReceiver() {
    std::lock_guard guard(rxLock_);
    ResetLocked();
}

// Leaves the buffer and its length alone. SendCommand resets the receiver before ParseIdentity
// reads the reply, and ReplyResponseCode reads it later still, so clearing them here would break
// both.
void CMyHartComm::ResetLocked() {
    rxState_ = RxPreamble;
    preamblesReceived_ = 0;
    rxOutcome_.store(0);
    preambleEvent_.Reset();
    frameEvent_.Reset();
}

void CMyHartComm::StoreLocked(std::uint8_t byte) {
    // The length stops at 4095; bytes beyond that are dropped, but the state machine still counts
    // them and adds them to the check.
    if (rxLength_ < kBufferSize - 1) rxBuffer_[rxLength_] = byte;
    if (rxLength_ < kBufferSize - 1) ++rxLength_;
}

void CMyHartComm::OnReceive(const std::uint8_t* bytes, std::size_t count) {
    if (rxEnabled_.load() == 0) return;
    std::lock_guard guard(rxLock_);
    for (std::size_t i = 0; i < count; ++i) {
        HandleByteLocked(bytes[i]);
        const std::uint8_t outcome = rxOutcome_.load();
        // The frame is complete: what follows in this chunk is dropped.
        if (outcome == kRxFrameGood || outcome == kRxFrameBadCheck) break;
    }
    // A wrong check byte signals nothing: its exchange ends by time-out.
    if (rxOutcome_.load() == kRxFrameGood) frameEvent_.Set();
}

void CMyHartComm::HandleByteLocked(std::uint8_t byte) {
    switch (rxState_) {
        case RxPreamble:
            if (byte == kPreambleByte) {
                // Stops at 255: wrapping to 0 would make a long run of preambles look too short at
                // the delimiter.
                if (preamblesReceived_ < 0xFF) ++preamblesReceived_;
                // Set on the first preamble byte, before the minimum is reached, so the worker
                // moves on to its longer wait for the frame. A reset clears it again.
                preambleEvent_.Set();
                rxLength_ = 0;
                return;
            }
            // The delimiter must land at index 0, since the reply is later read at fixed
            // positions. ResetLocked does not rewind the length, so it is done here.
            rxLength_ = 0;
            if (preamblesReceived_ < kMinPreambles) {
                ResetLocked();
                return;
            }
            rxState_ = RxDelimiter;
            [[fallthrough]];  // the same byte is the delimiter
        case RxDelimiter:
            switch (byte) {
                case kBurstFrame:
                case kMasterToDeviceFrame:
                case kDeviceToMasterFrame:
                    // The check starts with the delimiter and takes in each accepted byte up to
                    // the last data byte by XOR; preambles stay out of it.
                    StoreLocked(byte);
                    longAddress_ = false;
                    runningCheck_ = byte;
                    rxState_ = RxAddress;
                    return;
                case kLongAddressBit | kBurstFrame:
                case kLongAddressBit | kMasterToDeviceFrame:
                case kLongAddressBit | kDeviceToMasterFrame:
                    StoreLocked(byte);
                    longAddress_ = true;
                    addressIndex_ = 0;
                    runningCheck_ = byte;
                    rxState_ = RxAddress;
                    return;
                default:
                    ResetLocked();
                    return;
            }
        case RxAddress:
            if (!longAddress_) {
                // A byte of another polling address is skipped; the next one
                // is taken as the address.
                if (((byte ^ pollingAddress_) & 0x0F) == 0) {
                    // Only the low four bits had to match: with polling address 0, 0x80 is
                    // accepted and 0x81 is not. The whole byte still goes into the check.
                    StoreLocked(byte);
                    runningCheck_ ^= byte;
                    rxState_ = RxCommand;
                }
                return;
            }
            // The first byte carries the master and burst bits of the reply:
            // it is not compared.
            if (addressIndex_ == 0 || byte == uniqueAddress_[addressIndex_]) {
                StoreLocked(byte);
                runningCheck_ ^= byte;
                if (++addressIndex_ == uniqueAddress_.size()) rxState_ = RxCommand;
                return;
            }
            // A reply from another device ends here. The worker is not told; its wait goes on, and
            // a new frame must begin with preambles again.
            ResetLocked();
            return;
        case RxCommand:
            if (byte != command_) {
                ResetLocked();
                return;
            }
            StoreLocked(byte);
            runningCheck_ ^= byte;
            rxState_ = RxByteCount;
            return;
        case RxByteCount:
            if (byte > kMaxReplyByteCount) {
                ResetLocked();
                return;
            }
            StoreLocked(byte);
            runningCheck_ ^= byte;
            byteCount_ = byte;
            dataReceived_ = 0;
            rxState_ = RxData;
            return;
        case RxData:
            StoreLocked(byte);
            runningCheck_ ^= byte;
            // A byte count of 0 never completes: the count only grows.
            if (++dataReceived_ == byteCount_) rxState_ = RxCheck;
            return;
        case RxCheck:
            // The state stays RxCheck until the next reset. OnReceive sees the outcome after this
            // byte and leaves its loop, then signals the worker if the check was right.
            rxOutcome_.store(byte == runningCheck_ ? kRxFrameGood : kRxFrameBadCheck);
            StoreLocked(byte);
            return;
        default:
            ResetLocked();
            return;
    }
}

bool CMyHartComm::ExchangeOnce(const std::vector<std::uint8_t>& frame) {
    // A time-out must leave 0 here. A code kept from the previous exchange, such as 64, would make
    // SendCommand give up instead of trying again.
    responseCode_ = 0;
    deviceStatus_ = 0;
    {
        std::lock_guard guard(rxLock_);
        // EvaluateReply reads fixed positions without looking at the length, so bytes of an
        // earlier reply must not remain.
        rxBuffer_.fill(0);
        rxLength_ = 0;
        ResetLocked();
    }
    int written = 0;
    {
        // From raising RTS to dropping it nothing ordinary may delay the thread.
        const platform::RealTimeSection realTime;
        if (IsOpen() && RtsKeying()) RaiseRts();
        // Reception goes on before the write because WriteTimed returns only after the line time,
        // when the first bytes of a reply may already be arriving.
        rxEnabled_.store(1);
        written = WriteTimed(frame.data(), frame.size());
        // Runs after a failed write too, so the transmitter is not left keyed.
        if (IsOpen() && RtsKeying()) LowerRts();
    }
    bool ok = false;
    // A silent device costs 200 ms; one that sends a preamble but no good frame costs up to 850 ms
    // more.
    if (written == 1 && preambleEvent_.Wait(kPreambleWaitMs)) ok = frameEvent_.Wait(kFrameWaitMs);
    rxEnabled_.store(0);
    return ok;
}

ReplyClass CMyHartComm::EvaluateReply() {
    {
        std::lock_guard guard(rxLock_);
        const std::size_t at = FrameKindIsLong() ? kLongResponseCodeAt : kShortResponseCodeAt;
        responseCode_ = rxBuffer_[at];
        deviceStatus_ = rxBuffer_[at + 1];
    }
    // Called with the lock released, so an override can use ReceiveBuffer or ReplyResponseCode,
    // which take it. A successful command reports its status twice, once for each evaluation in
    // SendCommand.
    OnReplyStatus(responseCode_, deviceStatus_);
    if (responseCode_ == kResponseSuccess) return ReplyClass::Success;
    if (responseCode_ == kResponseBusy) return ReplyClass::Busy;
    return ReplyClass::Failure;
}

std::uint8_t CMyHartComm::ReplyResponseCode() const {
    std::lock_guard guard(rxLock_);
    const std::size_t at = FrameKindIsLong() ? kLongResponseCodeAt : kShortResponseCodeAt;
    return rxLength_ > at ? rxBuffer_[at] : 0;
}

void CMyHartComm::ParseIdentity() {
    std::lock_guard guard(rxLock_);
    // Command 0 is always sent with a short frame.
    const std::uint8_t* d = rxBuffer_.data() + kShortReplyDataAt;
    const std::uint8_t revision = d[kIdentityRevisionAt];
    // Another revision keeps the previous address, and SendCommand still returns 1.
    if (revision != 5 && revision != 7) return;
    UniqueAddress address{d[kIdentityManufacturerAt], d[kIdentityDeviceTypeAt],
                          d[kIdentityDeviceIdAt], d[kIdentityDeviceIdAt + 1],
                          d[kIdentityDeviceIdAt + 2]};
    // An all-zero address is no address: later long frames are refused.
    if (AllBytes(address, 0x00)) address.fill(0xFF);
    uniqueAddress_ = address;
}

bool CMyHartComm::PrepareRequest(std::uint8_t command) {
    if (command == 0) {
        // FrameKindIsLong looks at the low four bits: 0x12 gives 2, a short frame, and 0x11 gives
        // 1, a long one.
        frameKind_ = kFrameKindShort;
        command_ = 0;
        return true;
    }
    const UniqueAddress address = GetUniqueAddress();
    // The address is all zero until an identity reply has been parsed, so other commands are
    // refused until then.
    if (AllBytes(address, 0x00) || AllBytes(address, 0xFF)) return false;
    frameKind_ = kFrameKindLong;
    command_ = command;
    return true;
}

int CMyHartComm::SendCommand(std::uint8_t command) {
    // Refused for want of an address: nothing is sent and nothing changes,
    // so ReplyResponseCode still reads the previous frame.
    if (!PrepareRequest(command)) return 0;
    const std::vector<std::uint8_t> frame = BuildRequest();

    bool ok = false;
    // With the default of two attempts, two busy answers cost 500 ms each and the command still
    // returns 0. With attempts set to 0 nothing is sent and the result is 0.
    for (int attempt = 0; attempt < attempts_; ++attempt) {
        if (ExchangeOnce(frame)) {
            const ReplyClass reply = EvaluateReply();
            if (reply == ReplyClass::Success) {
                ok = true;
                break;
            }
            if (reply == ReplyClass::Busy) {
                // A busy answer on the last attempt counts as success until
                // the second evaluation below turns it into failure.
                ok = true;
                platform::SleepMs(kBusyWaitMs);
                continue;
            }
        }
        ok = false;
        // Both mask bits must be set: 0x82 and 0xC2 end the attempts, while 0x88 has only bit 7 of
        // the two and is tried again.
        if ((responseCode_ & kCommErrorOverflowMask) == kCommErrorOverflowMask ||
            responseCode_ == kResponseNotImplemented || responseCode_ == kResponseWriteProtected)
            break;
    }
    platform::SleepMs(static_cast<int>(pauseMs_));
    if (ok && EvaluateReply() != ReplyClass::Success) ok = false;

    ResetReceiver();
    // Cleared after a failure as well, so a caller that repeats the command must set its data
    // again.
    requestData_.fill(0);
    requestLength_ = 0;
    if (ok && command == 0) ParseIdentity();
    return ok ? 1 : 0;
}

}  // namespace velmora::hart
