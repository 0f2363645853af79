#include "modbus/CSerialPort.h"

#include <cerrno>
#include <string>

#include "modbus/CRuntimeException.h"
#include "platform/ComPorts.h"

namespace velmora::modbus {

CSerialPort::~CSerialPort() {
    CSerialPort::Close();
}

void CSerialPort::Close() {
    device_.Close();
    portEvent_.reset();
}

bool CSerialPort::Open(int portNumber, bool /*overlapped*/) {
    Close();
    const std::string path = platform::ComDevicePath(portNumber);
    if (path.empty()) throw CRuntimeException(platform::SysError{ENOENT, "open"});
    if (platform::SysError e = device_.Open(path)) throw CRuntimeException(e);
    if (platform::SysError e = device_.SetDtr(true)) throw CRuntimeException(e);
    portEvent_ = std::make_unique<platform::ManualResetEvent>();
    return true;
}

void CSerialPort::WriteEx(const std::uint8_t* data, std::size_t length) {
    std::size_t written = 0;
    if (platform::SysError e = device_.Write(data, length, written)) throw CRuntimeException(e);
    OnWriteExComplete(0, written);
}

void CSerialPort::OnWriteExComplete(int /*errorCode*/, std::size_t /*bytesTransferred*/) {}

}  // namespace velmora::modbus
