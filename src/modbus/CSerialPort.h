// A plain COM port: COM number n opened exclusively on the device that
// platform::ComDevicePath(n) names, with DTR raised while it is open.
//
// Open and WriteEx report failures by throwing CRuntimeException; they are
// protected so that only the port classes of this folder, which catch them,
// can call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ManualResetEvent.h"
#include "platform/SerialDevice.h"

namespace velmora::modbus {

class CSerialPort {
  public:
    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Closes the device and releases the port event; harmless when closed.
    virtual void Close();

    bool IsOpen() const { return device_.IsOpen(); }

  protected:
    // Closes whatever is open, opens COM number n for reading and writing
    // (exclusively; the device is always non-blocking here, so overlapped
    // changes nothing), raises DTR and makes the port event. Throws
    // CRuntimeException with the system code on failure.
    virtual bool Open(int portNumber, bool overlapped);

    // Writes what the device takes now and reports the outcome to
    // OnWriteExComplete. Throws when the write cannot be started. The MODBUS
    // writer does not use it.
    virtual void WriteEx(const std::uint8_t* data, std::size_t length);
    virtual void OnWriteExComplete(int errorCode, std::size_t bytesTransferred);

    platform::SerialDevice device_;
    std::unique_ptr<platform::ManualResetEvent> portEvent_;
};

}  // namespace velmora::modbus
