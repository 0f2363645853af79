/*
 * Opens and closes the device behind a COM port number, turning a failed step of opening into a
 * thrown CRuntimeException.
 */
#include "modbus/CSerialPort.h"

#include <string>

#include "modbus/CRuntimeException.h"
#include "platform/ComPorts.h"

namespace velmora::modbus {

CSerialPort::~CSerialPort() {
    CSerialPort::Close();
}

void CSerialPort::Close() {
    device_.Close();
}

bool CSerialPort::Open(int portNumber, bool /*overlapped*/) {
    Close();
    const std::string path = platform::ComDevicePath(portNumber);
    if (path.empty())
        throw CRuntimeException(platform::SysError::Of(platform::Cause::kNotFound, "open"));
    if (platform::SysError e = device_.Open(path)) throw CRuntimeException(e);
    // The device is already open here, so a throw leaves closing it to the caller.
    if (platform::SysError e = device_.SetDtr(true)) throw CRuntimeException(e);
    return true;
}

}  // namespace velmora::modbus
