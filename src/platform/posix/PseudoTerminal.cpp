/*
 * Creates a pseudo-terminal pair and works its master side while a tool uses the slave through its
 * path or a link to it. Both ends stay open here from Create to Close. The master is non-blocking,
 * so Read may bring nothing and WriteAll polls for room; WaitReadable waits for input together
 * with events.
 */
#include "platform/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/Clock.h"
#include "platform/PollWithEvents.h"

namespace velmora::platform {

PseudoTerminal::~PseudoTerminal() {
    Close();
}

// Closes any earlier pair first. The members are set only at the end, so a failure leaves the
// object closed.
SysError PseudoTerminal::Create() {
    Close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) return SysError::FromErrno("posix_openpt");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        // The error is taken before close, which may change errno.
        SysError e = SysError::FromErrno("unlockpt");
        ::close(master);
        return e;
    }
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) {
        SysError e = SysError::FromErrno("ptsname_r");
        ::close(master);
        return e;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        SysError e = SysError::FromErrno("open");
        ::close(master);
        return e;
    }
    termios tio{};
    // Raw mode stops the tty from echoing, translating line ends or turning bytes into signals.
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    master_ = master;
    // Once the last slave descriptor closes, reading the master fails with EIO on Linux. Keeping
    // one open lets tools come and go.
    slaveKeepAlive_ = slave;
    slavePath_ = name;
    return {};
}

void PseudoTerminal::Close() {
    if (slaveKeepAlive_ >= 0) ::close(slaveKeepAlive_);
    if (master_ >= 0) ::close(master_);
    slaveKeepAlive_ = -1;
    master_ = -1;
    slavePath_.clear();
}

// Success with got at 0 means nothing is queued now.
SysError PseudoTerminal::Read(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::read(master_, buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return {};
        return SysError::FromErrno("read");
    }
}

// timeoutMs covers the whole transfer, not each piece. After an error part of the data may already
// have been sent, and the count is not returned.
SysError PseudoTerminal::WriteAll(const std::uint8_t* data, std::size_t size, int timeoutMs) {
    const Deadline deadline(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return SysError::FromErrno("write");
        // Reached when the tty has no room: wait until the slave side has read some. An
        // interrupted poll just tries the write again with the time left.
        pollfd p{master_, POLLOUT, 0};
        const int rc = ::poll(&p, 1, deadline.RemainingMsForPoll());
        if (rc == 0) return SysError{ETIMEDOUT, "write"};
        if (rc < 0 && errno != EINTR) return SysError::FromErrno("poll");
    }
    return {};
}

DeviceWait PseudoTerminal::WaitReadable(std::initializer_list<const ManualResetEvent*> events,
                                        int timeoutMs, int* eventIndex) const {
    return PollWithEvents(master_, POLLIN, events, timeoutMs, eventIndex);
}

// The tool's writes stop getting through until the hold is lifted.
SysError PseudoTerminal::HoldToolOutput(bool hold) {
    // The stop state belongs to the tty, so the slave kept open here stops
    // the tool's descriptor too; discarding the output queue does not end it.
    if (::tcflow(slaveKeepAlive_, hold ? TCOOFF : TCOON) != 0) return SysError::FromErrno("tcflow");
    return {};
}

// A leftover temporary link would make symlink fail, so it is removed first; linkPath itself is
// replaced by the rename in one step.
SysError PseudoTerminal::LinkSlaveAt(const std::string& linkPath) const {
    // Link under a temporary name and rename it over the old one, so the path
    // never dangles for a reader that opens it meanwhile.
    const std::string temp = linkPath + ".new";
    ::unlink(temp.c_str());
    if (::symlink(slavePath_.c_str(), temp.c_str()) != 0) return SysError::FromErrno("symlink");
    if (::rename(temp.c_str(), linkPath.c_str()) != 0) {
        SysError e = SysError::FromErrno("rename");
        ::unlink(temp.c_str());
        return e;
    }
    return {};
}

}  // namespace velmora::platform
