// A plain COM port: COM number n opened exclusively on the device that
// platform::ComDevicePath(n) names, with DTR raised while it is open.
//
// Open reports failures by throwing CRuntimeException; it is protected so that
// only the port classes of this folder, which catch them, can call it.
#pragma once

#include "platform/SerialDevice.h"

namespace velmora::modbus {

class CSerialPort {
  public:
    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Closes the device; harmless when closed.
    virtual void Close();

    bool IsOpen() const { return device_.IsOpen(); }

  protected:
    // Closes whatever is open, opens COM number n for reading and writing
    // (exclusively; the device is always non-blocking here, so overlapped
    // changes nothing) and raises DTR. Throws CRuntimeException with the
    // system code on failure.
    virtual bool Open(int portNumber, bool overlapped);

    platform::SerialDevice device_;
};

}  // namespace velmora::modbus
