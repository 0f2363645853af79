// The serial port of the MODBUS writer: a COM port at 8N1 without flow
// control, with a reader thread that hands every received chunk over through
// the data-received event, and RTS raised while a request is on the line.
//
// Reading: the reader waits without limit for the first byte of a chunk; the
// chunk is complete when no further byte follows within the inter-byte
// time-out, or when 4096 bytes are in. It then stores the received count,
// signals data-received, discards the input queue and starts the next chunk.
//
// Writing: Send writes what the device takes at once. A remainder stays
// pending and the reader thread finishes it as the device drains, then signals
// write-done and clears the busy flag (write-failed on an error). A write the
// device does not take within the driver's write time-out (write-wait time-out
// minus 20 ms per byte, plus 10 ms) is given up: the rest is discarded and it
// ends as done with what went out, as a serial driver ends a timed-out write.
//
// With the reply-end rule "length" (ModbusLineModes.h) a chunk is also
// complete as soon as it holds the end of the reply to the last request sent
// (ModbusReplyEnd.h); the next request then waits until the line has been
// silent for 3.5 characters, the gap between two MODBUS RTU frames.
//
// RTS keying "driver" hands RTS to the driver's RS-485 mode at Connect; where
// the driver refuses, the port keys RTS itself as with "hold" and keeps the
// refusal for TakeKeyingRefusal.
//
// A device that goes away (adapter pulled, pseudo-terminal closed) ends the
// reading: the reader then waits only for the stop event, a pending write
// fails, and every later Send fails with an error code for which
// platform::IsDeviceGoneCode holds, until the port is closed and connected
// again.
//
// Threads: Connect and Close on one thread (the user interface), Send and the
// events on a write worker, and the reader. A received chunk is handed over
// under the receive buffer's lock and announced by data-received; the
// received count is stored before data-received is signalled.
//
// A class that overrides OnError must call Close() in its own destructor, so
// that the reader is gone before the override is.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "modbus/CSerialPort.h"
#include "modbus/CThread.h"
#include "modbus/ModbusLineModes.h"
#include "modbus/ModbusReplyEnd.h"
#include "platform/ManualResetEvent.h"
#include "platform/SerialDevice.h"

namespace velmora::modbus {

class CRuntimeException;

class CAsyncSerialPort : public CSerialPort, public CThread {
  public:
    static constexpr std::size_t kBufferSize = 4096;

    CAsyncSerialPort();
    ~CAsyncSerialPort() override;

    // Closes the port, opens COM number n at the given baud rate, 8 data bits,
    // no parity, one stop bit and no flow control, discards both queues and
    // starts the reader. Set the time-outs first. False when the device cannot
    // be opened or set up (the text goes to OnError; the device is closed
    // again). A reader that cannot be started is reported to the message-box
    // hook and does not make Connect fail.
    bool Connect(int portNumber, int baud);

    // Stops the reader (waiting up to 5000 ms, then for as long as it takes),
    // then closes the device. Harmless when already closed.
    void Close() override;

    // Starts sending one request of at most 4096 bytes. errorCode receives 0,
    // or the error code of a failed system call (0 for the port's own
    // refusals "发送数据过长！", "设备没有连接！" and "数据发送忙！"). Returns
    // after the request's transmission time (TransmissionTimeNs from the start
    // of the write, held precisely), with RTS dropped again. Under the length
    // rule the write waits first for 3.5 characters of silence since the last
    // byte received (at most the inter-byte time-out, on a line that never
    // falls silent), and the reply to this request ends the chunk it
    // completes.
    virtual bool Send(const std::uint8_t* data, std::size_t length, int& errorCode);

    // Receives the text of every error the port catches. Does nothing here.
    virtual void OnError(const std::string& message);

    // Raises DTR again (the opening procedure does so after Connect). False on
    // failure; the text goes to OnError.
    bool RaiseDtr();

    // The line settings the device was set to by the last Connect; the
    // opening procedure copies them into lineSettings.
    platform::LineSettings LineSettingsInForce() const { return lineInForce_; }

    // How long RTS stays up from the start of the write: the time length bytes
    // take on a line with these settings, plus 0.6 character, in nanoseconds
    // (bits / baud * (length + 0.6), rounded up). Not cut to whole
    // milliseconds: that would drop RTS before the last stop bit.
    static std::int64_t TransmissionTimeNs(const platform::LineSettings& line, std::size_t length);

    // The silence between two MODBUS RTU frames: 3.5 characters, and above
    // 19200 baud a fixed 1750 microseconds.
    static std::int64_t InterFrameSilenceNs(const platform::LineSettings& line);

    int PortNumber() const { return portNumber_; }

    // Why the last Connect, or the RaiseDtr after it, failed; code 0 when it
    // did not fail or failed without a system error. Same thread as Connect.
    platform::SysError OpenError() const { return openError_; }

    // True from the moment the reader finds the device gone until a Connect
    // succeeds (a Close, or a Connect that fails, leaves it true).
    bool DeviceGone() const { return goneCode_.load() != 0; }

    // Settings. The time-outs take effect at the next Connect (inter-byte and
    // the driver's write time-out) or at the next transaction.
    std::atomic<int> interByteTimeout{60};   // ms
    std::atomic<int> writeWaitTimeout{200};  // ms
    std::atomic<int> responseTimeout{1500};  // ms
    std::atomic<int> attemptCount{1};
    // How a reply is known to be complete; takes effect at the next Send.
    std::atomic<ReplyEndRule> replyEnd{ReplyEndRule::Gap};
    // Who keys RTS around a request; takes effect at the next Connect.
    std::atomic<RtsKeying> rtsKeying{RtsKeying::Hold};
    // Snapshot of the line settings, used for the transmission time. Written
    // by the opening procedure before any Send.
    platform::LineSettings lineSettings;

    // The three events for the codec; manual-reset, reset by the codec before
    // each request.
    platform::ManualResetEvent& DataReceived() { return dataReceived_; }
    platform::ManualResetEvent& WriteDone() { return writeDone_; }
    platform::ManualResetEvent& WriteFailed() { return writeFailed_; }

    // The last completed chunk: copies the first capacity bytes of the
    // receive buffer (at most all of it) and returns the chunk's byte count.
    // Read it after data-received; the buffer keeps the chunk until the next
    // one completes. The copy is taken under the buffer's lock, so a chunk
    // that completes meanwhile cannot tear it.
    std::uint32_t CopyReceived(std::uint8_t* destination, std::size_t capacity) const;
    std::uint32_t ReceivedCount() const;
    void SetReceivedCount(std::uint32_t count);

    // 1 from Send until the write completes or fails.
    bool Busy() const { return busy_.load(); }

    // The reply-end rule the last Send went out under (gap before the first).
    ReplyEndRule ReplyEndInForce() const { return ruleInForce_.load(); }
    // Who keys RTS since the last Connect: the driver only where it was asked
    // to and took it.
    RtsKeying RtsKeyingInForce() const {
        return driverKeysRts_.load() ? RtsKeying::Driver : RtsKeying::Hold;
    }
    // Why the driver refused its RS-485 mode ("ioctl(TIOCSRS485): ..."), the
    // first time it did in this port's life; empty every other time, so that
    // the refusal is told once.
    std::string TakeKeyingRefusal();

    // For tests: how often the reader's wait has returned since construction.
    std::uint64_t ReaderWakeups() const { return readerWakeups_.load(); }

  protected:
    int Run() override;

  private:
    void ReportError(const CRuntimeException& error);
    // Purge, RTS, write, hold for the transmission time, drop RTS. Throws.
    void Transmit(std::size_t length, bool& handedToReader);
    // Asks the driver to key RTS; keeps a refusal. Part of Connect.
    void HandRtsToDriver();
    // Under the length rule: waits for the silence before a request and
    // expects its reply; under the gap rule expects nothing.
    void PrepareForReply(const std::uint8_t* request, std::size_t length);
    // Tells the line observers the rule, unless they were told it last.
    void NoteReplyEnd(ReplyEndRule rule);
    // The reader: true when the chunk so far holds the end of the expected
    // reply (which is then expected no more).
    bool ReplyEndsChunk(const std::uint8_t* chunk, std::size_t length);

    int portNumber_ = 0;
    platform::LineSettings lineInForce_;
    platform::SysError openError_;
    int readIntervalMs_ = 60;      // inter-byte time-out in force since Connect
    int writeMultiplierMs_ = 180;  // per byte, driver's write time-out
    static constexpr int kWriteConstantMs = 10;
    static constexpr int kReaderStartWaitMs = 1000;

    platform::ManualResetEvent dataReceived_;
    platform::ManualResetEvent writeDone_;
    platform::ManualResetEvent writeFailed_;
    platform::ManualResetEvent stop_;
    // Set by the reader once its first read is issued: Connect returns only
    // then, so that the reader's first purge cannot eat an early reply.
    platform::ManualResetEvent readerReady_;
    // Set by Send when it leaves a remainder for the reader to write.
    platform::ManualResetEvent writePending_;

    // The reader completes a chunk into the receive buffer while a caller may
    // still be copying the previous one out: the lock keeps the two apart.
    mutable std::mutex receiveLock_;
    std::array<std::uint8_t, kBufferSize> receiveBuffer_{};
    std::uint32_t receivedCount_ = 0;
    std::array<std::uint8_t, kBufferSize> transmitBuffer_{};
    std::atomic<bool> busy_{false};

    // The pending write: handed to the reader by writePending_.
    std::atomic<std::size_t> writeOffset_{0};
    std::atomic<std::size_t> writeLength_{0};
    std::atomic<std::int64_t> writeDeadlineNs_{0};

    // Error code of the device's disappearance as the reader saw it; 0 while there.
    std::atomic<int> goneCode_{0};

    // The reply the reader looks out for under the length rule: set by Send,
    // used by the reader on every read, under the lock.
    std::mutex replyEndLock_;
    ModbusReplyEnd replyEnd_;
    std::atomic<bool> replyExpected_{false};  // lets the reader skip the lock under the gap rule
    // When the reader last took bytes from the device (monotonic ns).
    std::atomic<std::int64_t> lastReceivedNs_{0};
    std::atomic<ReplyEndRule> ruleInForce_{ReplyEndRule::Gap};
    // The rule the line observers were last told of since Connect; -1: none.
    std::atomic<int> notedRule_{-1};

    std::atomic<bool> driverKeysRts_{false};
    std::mutex refusalLock_;
    std::string keyingRefusal_;
    bool refusalTold_ = false;
    std::atomic<std::uint64_t> readerWakeups_{0};
};

}  // namespace velmora::modbus
