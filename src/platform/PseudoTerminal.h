// The controlling side of a pseudo-terminal: what the simulated board and the
// tests hold, while the tool opens the other side (the slave tty) like a
// serial port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ManualResetEvent.h"
#include "platform/SerialDevice.h"
#include "platform/SysError.h"

namespace velmora::platform {

class PseudoTerminal {
  public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Creates a new pair in raw mode. The slave stays open on this side too
    // (without it the master reports a hang-up until the tool opens the slave).
    SysError Create();
    // Closes both ends: the tool's side then sees its device gone.
    void Close();
    bool IsOpen() const { return master_ >= 0; }

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Non-blocking I/O on the master side, as SerialDevice::Read and Write.
    SysError Read(std::uint8_t* buffer, std::size_t size, std::size_t& got);
    SysError WriteAll(const std::uint8_t* data, std::size_t size, int timeoutMs);
    DeviceWait WaitReadable(std::initializer_list<const ManualResetEvent*> events, int timeoutMs,
                            int* eventIndex = nullptr) const;

    // Stops (hold) or restarts the output of the tool's side, as a receiver
    // that has sent XOFF would: the tool's writes then stay pending, and its
    // device does not report itself writable. For tests of pending writes.
    SysError HoldToolOutput(bool hold);

    // Makes linkPath a symbolic link to the slave, replacing what was there.
    SysError LinkSlaveAt(const std::string& linkPath) const;

  private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;
    std::string slavePath_;
};

}  // namespace velmora::platform
