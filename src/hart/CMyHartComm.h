// HART master over the HART serial port: builds request frames, recognises the
// device's reply byte by byte, and runs a command as request/reply exchanges
// with a fixed number of attempts, fixed time-outs and a fixed pause.
//
// The tool is a secondary master: command 0 goes out as a short frame to
// polling address 0, every other command as a long frame to the unique
// address learned from the last identity reply.
//
// Threads: SendCommand runs on the write worker (one command at a time),
// OnReceive on the port's reader thread. They meet in the reception flag, the
// receiver's state (under a lock of its own), the receive outcome and the two
// events.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "hart/CMySerialPort.h"
#include "hart/HartFrame.h"
#include "platform/ManualResetEvent.h"

namespace velmora::hart {

// States of the receiver.
enum RxState : std::uint8_t {
    RxPreamble = 1,
    RxDelimiter = 2,
    RxAddress = 4,
    RxCommand = 8,
    RxByteCount = 16,
    RxData = 32,
    RxCheck = 64,
};

// Receive outcome: a frame with a correct check byte, or with a wrong one.
inline constexpr std::uint8_t kRxFrameGood = 0x81;
inline constexpr std::uint8_t kRxFrameBadCheck = 0x82;

// Frame kinds as SendCommand stores them; the low 4 bits tell the address.
inline constexpr std::uint8_t kFrameKindLong = 0x11;
inline constexpr std::uint8_t kFrameKindShort = 0x12;

// Response codes the command loop acts on.
inline constexpr std::uint8_t kResponseSuccess = 0;
inline constexpr std::uint8_t kResponseWriteProtected = 7;
inline constexpr std::uint8_t kResponseBusy = 32;
inline constexpr std::uint8_t kResponseNotImplemented = 64;
// A communication error (bit 7) with the buffer-overflow flag (bit 1).
inline constexpr std::uint8_t kCommErrorOverflowMask = 0x82;

enum class ReplyClass { Success, Busy, Failure };

class CMyHartComm : public CMySerialPort {
  public:
    static constexpr std::size_t kBufferSize = 4096;
    static constexpr std::uint8_t kMaxReplyByteCount = 128;
    static constexpr int kPreambleWaitMs = 200;
    static constexpr int kFrameWaitMs = 850;
    static constexpr int kBusyWaitMs = 500;

    CMyHartComm();
    ~CMyHartComm() override;

    // Sets the data field of the next request. False (and nothing changed)
    // when it is longer than a frame can carry.
    bool SetRequestData(std::span<const std::uint8_t> data);
    std::vector<std::uint8_t> RequestData() const;

    // Runs one command. Returns 1 on success, 0 on failure; the request data
    // is cleared on return, except when a long-frame command is refused for
    // want of a unique address (nothing is sent then). After a successful
    // command 0 the unique address is taken from the identity reply.
    int SendCommand(std::uint8_t command);

    // The receive state machine: fed by the reader thread with each chunk.
    void OnReceive(const std::uint8_t* bytes, std::size_t count) override;

    // Called for every reply evaluated; does nothing here.
    virtual void OnReplyStatus(std::uint8_t responseCode, std::uint8_t deviceStatus);

    // The response code byte in the receive buffer at the position of the
    // current frame kind (whatever the buffer holds, even a rejected frame);
    // 0 when the buffer is too short.
    std::uint8_t ReplyResponseCode() const;

    // Chooses the frame for the command: command 0 a short frame to the
    // polling address, any other a long frame to the unique address. False
    // (and nothing changed) when the unique address is all 0x00 or all 0xFF.
    bool PrepareRequest(std::uint8_t command);

    // The request frame of the current frame kind, command and request data.
    std::vector<std::uint8_t> BuildRequest() const;

    // One request/reply exchange: true when a preamble came within 200 ms of
    // the end of the request and a frame with a correct check byte within
    // 850 ms after it.
    bool ExchangeOnce(const std::vector<std::uint8_t>& frame);

    // Takes the status bytes of the frame in the receive buffer and tells
    // OnReplyStatus about them.
    ReplyClass EvaluateReply();

    // Sets the unique address from the identity reply in the receive buffer
    // (revisions 5 and 7 only; all zero becomes FF FF FF FF FF).
    void ParseIdentity();

    // The receiver back to waiting for a preamble; both events cleared.
    void ResetReceiver();
    // Enables or disables the receiver, as an exchange does around its request.
    void EnableReception(bool on) { rxEnabled_.store(on ? 1 : 0); }

    // Copies of what the receiver holds: the frame from its delimiter on.
    std::vector<std::uint8_t> ReceiveBuffer() const;
    std::uint8_t ReceiveState() const;
    std::uint8_t ReceiveOutcome() const { return rxOutcome_.load(); }
    const platform::ManualResetEvent& PreambleEvent() const { return preambleEvent_; }
    const platform::ManualResetEvent& FrameEvent() const { return frameEvent_; }

    std::uint8_t PollingAddress() const { return pollingAddress_; }
    UniqueAddress GetUniqueAddress() const;
    std::uint8_t Command() const { return command_; }
    bool FrameKindIsLong() const { return (frameKind_ & 0x0F) == 0x01; }
    std::uint8_t ResponseCode() const { return responseCode_; }
    std::uint8_t DeviceStatus() const { return deviceStatus_; }
    std::uint8_t Attempts() const { return attempts_; }
    void SetAttempts(std::uint8_t attempts) { attempts_ = attempts; }

  private:
    void HandleByteLocked(std::uint8_t byte);
    void ResetLocked();
    void StoreLocked(std::uint8_t byte);

    const std::uint8_t pollingAddress_ = 0;
    // The receiver, touched by the reader only while reception is enabled
    // and by the worker only while it is disabled; the lock keeps the two
    // apart at the edges.
    mutable std::mutex rxLock_;
    std::uint8_t rxState_ = RxPreamble;
    std::atomic<std::uint8_t> rxEnabled_{0};
    std::uint8_t preamblesReceived_ = 0;
    bool longAddress_ = false;
    std::uint8_t addressIndex_ = 0;
    std::uint8_t byteCount_ = 0;
    int dataReceived_ = 0;
    std::uint8_t runningCheck_ = 0;
    std::atomic<std::uint8_t> rxOutcome_{0};
    platform::ManualResetEvent preambleEvent_;
    platform::ManualResetEvent frameEvent_;
    UniqueAddress uniqueAddress_{};
    const std::uint8_t preambleCount_ = 5;
    std::uint8_t command_ = 0;
    std::uint8_t frameKind_ = 0x01;
    std::uint8_t attempts_ = 2;
    const std::uint32_t pauseMs_ = 50;
    std::uint8_t responseCode_ = 0;
    std::uint8_t deviceStatus_ = 0;
    std::array<std::uint8_t, kBufferSize> rxBuffer_{};
    std::size_t rxLength_ = 0;
    std::array<std::uint8_t, kBufferSize> requestData_{};
    std::size_t requestLength_ = 0;
};

}  // namespace velmora::hart
