/*
 * Makes a connected pair of Unix stream sockets and moves bytes over socket descriptors without
 * blocking. A read or write that would block succeeds with a count of zero. Calls interrupted by a
 * signal are retried.
 */
#include "platform/SocketPair.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

SocketPair::~SocketPair() {
    Close();
}

SysError SocketPair::Create() {
    // An earlier pair is closed first, so a second call does not leak it, and a failed one leaves
    // both ends at -1.
    Close();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return SysError::FromErrno("socketpair");
    near_ = fds[0];
    far_ = fds[1];
    return {};
}

void SocketPair::Close() {
    if (near_ >= 0) ::close(near_);
    if (far_ >= 0) ::close(far_);
    near_ = -1;
    far_ = -1;
}

SysError ReadSocket(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (size == 0) return {};
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        // Zero here means the peer has finished writing; EPIPE tells that apart from no data yet.
        if (n == 0) return SysError{EPIPE, "recv"};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        return SysError::FromErrno("recv");
    }
}

SysError WriteSocket(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (size == 0) return {};
    for (;;) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        return SysError::FromErrno("send");
    }
}

SysError ShutdownWriting(int fd) {
    if (::shutdown(fd, SHUT_WR) != 0) return SysError::FromErrno("shutdown");
    return {};
}

}  // namespace velmora::platform
