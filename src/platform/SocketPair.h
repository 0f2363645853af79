// A connected pair of local stream sockets: a line inside one process whose
// two ends are plain descriptors (the simulated board reads and writes one end
// as its side of a serial line, libmodbus included).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/SysError.h"

namespace velmora::platform {

class SocketPair {
  public:
    SocketPair() = default;
    ~SocketPair();
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    // AF_UNIX, SOCK_STREAM, close-on-exec. Both ends stay in blocking mode;
    // ReadSocket and WriteSocket never block whatever the mode.
    SysError Create();
    void Close();
    bool IsOpen() const { return near_ >= 0; }

    int NearFd() const { return near_; }
    int FarFd() const { return far_; }

  private:
    int near_ = -1;
    int far_ = -1;
};

// Reads what is queued on a stream socket without waiting: got is 0 when
// nothing is there. EPIPE ("recv") when the other end has been closed.
SysError ReadSocket(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& got);

// Writes as much as the socket takes now, without waiting and without SIGPIPE.
SysError WriteSocket(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written);

// Ends the sending direction of fd: the other end reads what is queued, then
// the end of the stream. fd can still read.
SysError ShutdownWriting(int fd);

}  // namespace velmora::platform
