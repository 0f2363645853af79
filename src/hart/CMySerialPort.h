// The serial port under the HART codec: 1200 baud, 8 data bits, odd parity,
// one stop bit, no flow control; RTS keys the modem's transmitter and DTR is
// held on while the port is open.
//
// A reader thread hands every chunk of received bytes to OnReceive. WriteTimed
// returns only once the request has left the line, so that the caller can drop
// RTS right after the last stop bit.
//
// Threads: Open and Close run on the user-interface thread (or the start-up
// worker), WriteTimed and the RTS calls on the write worker, OnReceive on the
// reader. One lock guards every call on the device; OnReceive runs outside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ManualResetEvent.h"
#include "platform/SerialDevice.h"
#include "platform/SysError.h"
#include "platform/Thread.h"

namespace velmora::hart {

// The device path of a port name: "COMn" (the search for "COM" ignores case)
// is COM number n of this system (platform::ComDevicePath); an absolute path,
// and a name without "COM", is taken as the path itself. Empty when "COM" is
// followed by no number.
std::string DevicePathForPortName(const std::string& name);

class CMySerialPort {
  public:
    static constexpr int kHartBaud = 1200;
    static constexpr int kHartDataBits = 8;
    static constexpr int kHartStopBitsCode = 0;  // one
    static constexpr int kHartParityCode = 1;    // odd
    static constexpr std::size_t kMaxNameLength = 31;
    static constexpr std::size_t kReadChunk = 2048;

    CMySerialPort();
    virtual ~CMySerialPort();
    CMySerialPort(const CMySerialPort&) = delete;
    CMySerialPort& operator=(const CMySerialPort&) = delete;

    // Opens the port with the HART line settings and starts the reader.
    // Returns 1 at once when the port is already open under exactly this name
    // with the HART settings (and its device has not gone away). Returns 0 when the device is
    // missing, in use or cannot be configured (OpenError() tells why).
    int Open(const std::string& name);

    // Ends the reader, then releases the device. Safe on a port never opened.
    void Close();

    // Called by the reader thread with each chunk of received bytes. Does
    // nothing here.
    virtual void OnReceive(const std::uint8_t* bytes, std::size_t count);

    // Line settings by code: stop bits 0 one, 1 one and a half, 2 two; parity
    // 0 none, 1 odd, 2 even (3 mark and 4 space are refused). No flow control
    // of any kind; RTS and DTR stay under program control. Returns 1 or 0.
    virtual int SetCommParams(int baud, int dataBits, int stopBitsCode, int parityCode);

    // Purges both directions, writes the bytes and holds until their line
    // time (LineTimeMs) has passed since the write started. Returns 1 when written and held; 0 when
    // the port is not open or the write failed (a device gone away fails at once, a device that
    // does not take the bytes within the line time and a second more fails then).
    int WriteTimed(const std::uint8_t* bytes, std::size_t count);

    // The modem lines, each only while the port is open and its flag is 1.
    void RaiseRts();
    void LowerRts();
    void RaiseDtr();

    bool IsOpen() const { return open_.load(); }
    bool RtsKeying() const { return rtsKeying_ != 0; }
    bool ReaderRunning() const { return readerRunning_.load(); }
    // True once the reader has seen the device go away (unplugged, hung up);
    // the port stays open until Close or the next Open.
    bool DeviceGone() const { return deviceGone_.load(); }
    std::string Name() const;
    int Baud() const { return baud_; }
    int DataBits() const { return dataBits_; }
    int StopBitsCode() const { return stopBitsCode_; }
    int ParityCode() const { return parityCode_; }

    platform::SysError OpenError() const;
    platform::SysError LastWriteError() const;

  private:
    platform::SysError ConfigureLocked(int baud, int dataBits, int stopBitsCode, int parityCode);
    void ReaderBody();
    // Reads everything queued; false when the device has gone away.
    bool Drain();

    const std::uint32_t rtsKeying_ = 1;
    const std::uint32_t dtrOn_ = 1;
    std::string name_;
    std::atomic<bool> open_{false};
    int baud_ = -1;
    int dataBits_ = -1;
    int stopBitsCode_ = -1;
    int parityCode_ = -1;
    platform::SerialDevice device_;
    platform::ManualResetEvent stopEvent_;
    platform::ManualResetEvent readerListening_;
    platform::Thread reader_;
    std::atomic<bool> readerRunning_{false};
    std::atomic<bool> deviceGone_{false};
    platform::SysError openError_;
    platform::SysError lastWriteError_;
    // Guards the calls on the device; WriteTimed keeps it for the line time.
    mutable std::mutex lock_;
    // Guards the name and the errors, which other threads may read meanwhile.
    mutable std::mutex stateLock_;
};

}  // namespace velmora::hart
