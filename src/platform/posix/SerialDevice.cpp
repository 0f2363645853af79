/*
 * Runs a serial line over a non-blocking tty descriptor that Open claims for this object alone.
 * Configure sets the line's format, and KeyRtsByDriver hands RTS to the driver until Close
 * restores the earlier parameters. Read and Write may move nothing, so a caller pairs them with
 * WaitReadOrWrite. Openings, closings, transferred bytes and RTS or DTR changes go to the line
 * observers through Notify, with times from MonotonicNs. Failures that can mean a lost device pass
 * through WatchGone.
 */
#include "platform/SerialDevice.h"

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/PollWithEvents.h"
#include "platform/posix/Rs485Ioctl.h"

namespace velmora::platform {

namespace {

// termios takes speeds as constants, not as numbers. A rate outside this list returns false and
// leaves speed unset.
bool SpeedConstant(int baud, speed_t& speed) {
    switch (baud) {
        case 300:
            speed = B300;
            return true;
        case 600:
            speed = B600;
            return true;
        case 1200:
            speed = B1200;
            return true;
        case 2400:
            speed = B2400;
            return true;
        case 4800:
            speed = B4800;
            return true;
        case 9600:
            speed = B9600;
            return true;
        case 19200:
            speed = B19200;
            return true;
        case 38400:
            speed = B38400;
            return true;
        case 57600:
            speed = B57600;
            return true;
        case 115200:
            speed = B115200;
            return true;
        case 230400:
            speed = B230400;
            return true;
        default:
            return false;
    }
}

// Devices without modem-control lines answer the ioctl with one of these.
bool NoModemLines(int code) {
    return code == ENOTTY || code == EINVAL || code == ENOTSUP;
}

// Goes by the device number: Linux gives Unix98 slaves a block of majors, 136 to 143.
bool IsPseudoTerminalSlave(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned int major = ::major(st.st_rdev);
    return major >= UNIX98_PTY_SLAVE_MAJOR &&
           major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

// Sets or clears just the given line and leaves the others alone. A device without modem lines
// counts as success, so pseudo-terminals work like real ports.
SysError ModemLine(int fd, int line, bool on) {
    if (fd < 0) return SysError{EBADF, "ioctl(TIOCM)"};
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return {};
    if (NoModemLines(errno)) return {};
    return SysError::FromErrno(on ? "ioctl(TIOCMBIS)" : "ioctl(TIOCMBIC)");
}

int SystemRs485Ioctl(int fd, unsigned long request, serial_rs485* parameters) {
    // Hands errno back as the result, so a replacement call need not touch errno.
    return ::ioctl(fd, request, parameters) == 0 ? 0 : errno;
}

// Atomic, so that replacing the call and loading it in a device never tear the pointer.
std::atomic<Rs485Ioctl> g_rs485Ioctl{&SystemRs485Ioctl};

// The flags that say whether and how the driver keys RTS.
constexpr std::uint32_t kKeyingFlags =
    SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND;
// RTS on while sending, off after it.
constexpr std::uint32_t kKeyedAsAsked = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;

}  // namespace

Rs485Ioctl ReplaceRs485Ioctl(Rs485Ioctl call) {
    return g_rs485Ioctl.exchange(call != nullptr ? call : &SystemRs485Ioctl);
}

SerialDevice::~SerialDevice() {
    Close();
}

// The members change only after each step has succeeded, so a failed Open leaves the device
// closed, whatever was open before.
SysError SerialDevice::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps open from waiting for a carrier signal, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SysError::FromErrno("open");
    if (!::isatty(fd)) {
        ::close(fd);
        return SysError{ENOTTY, "isatty"};
    }
    // The flock stops programs that also take it, this one included. TIOCEXCL below makes the
    // kernel refuse further opens by ordinary users, so the two cover different cases.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as EBUSY, the usual code for a device in use. The code
        // is read before close can change errno.
        const int code = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return SysError{code, "flock"};
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && !NoModemLines(errno)) {
        SysError error = SysError::FromErrno("ioctl(TIOCEXCL)");
        ::close(fd);
        return error;
    }
    fd_ = fd;
    path_ = path;
    // Each opening starts afresh, so a device lost earlier does not count against this one.
    goneTold_ = false;
    Notify(LineEventKind::kOpened, MonotonicNs(), {}, true);
    return {};
}

// Does nothing on a closed device, so Open and the destructor can call it freely and observers
// hear of each closing once.
void SerialDevice::Close() {
    if (fd_ < 0) return;
    // Must come before the descriptor closes, since the ioctl needs it. The driver would otherwise
    // keep keying RTS for the next program.
    if (rs485Changed_) {
        serial_rs485 before{};
        std::memcpy(&before, rs485Before_.data(), sizeof before);
        g_rs485Ioctl.load()(fd_, TIOCSRS485, &before);
        rs485Changed_ = false;
    }
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
    fd_ = -1;
    Notify(LineEventKind::kClosed, MonotonicNs(), {}, true);
}

void SerialDevice::Notify(LineEventKind kind, std::int64_t timeNs,
                          std::span<const std::uint8_t> bytes, bool done) const {
    NotifyLineObservers(LineEvent{kind, timeNs, path_, bytes, done});
}

// Starts from the tty's current settings and changes them in a local copy, so settings rejected
// before tcsetattr leave the line as it was.
SysError SerialDevice::Configure(const LineSettings& settings) {
    if (fd_ < 0) return SysError{EBADF, "tcsetattr"};
    speed_t speed;
    if (!SpeedConstant(settings.baud, speed)) return SysError{EINVAL, "cfsetspeed"};
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return SysError::FromErrno("tcgetattr");
    ::cfmakeraw(&tio);
    // cfmakeraw has already chosen 8 data bits, so the size bits must be cleared before another
    // size is put in. Hardware flow control goes off here too.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    switch (settings.dataBits) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        case 8:
            tio.c_cflag |= CS8;
            break;
        default:
            return SysError{EINVAL, "tcsetattr"};
    }
    // Odd parity needs both flags, PARENB to turn parity on and PARODD to choose it; even parity
    // is PARENB alone.
    if (settings.parity != Parity::None) tio.c_cflag |= PARENB;
    if (settings.parity == Parity::Odd) tio.c_cflag |= PARODD;
    // termios has no 1.5 stop bits; the UART sends 2 for it at 5 data bits.
    if (settings.stopBits != StopBits::One) tio.c_cflag |= CSTOPB;
    // CLOCAL ignores the carrier line, so a device that does not drive it is not taken for hung
    // up. CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // The data may hold any byte value, so XON and XOFF must not be taken as flow control nor the
    // eighth bit stripped.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // A read never waits for bytes; waiting is left to WaitReadOrWrite.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return SysError::FromErrno("cfsetspeed");
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        // A pseudo-terminal has no parity: the kernel takes the settings but
        // drops PARENB, and glibc reports that as EINVAL. Only a real line
        // must refuse a parity it cannot keep.
        const int code = errno;
        // The error is passed over only when all three hold: EINVAL, a parity asked for, and a
        // pseudo-terminal slave.
        if (code != EINVAL || settings.parity == Parity::None || !IsPseudoTerminalSlave(fd_))
            return SysError{code, "tcsetattr"};
    }
    return {};
}

// Asks the driver to raise RTS while sending and drop it afterwards. On an error, the device is
// not marked as changed and Close restores nothing.
SysError SerialDevice::KeyRtsByDriver() {
    static_assert(sizeof(serial_rs485) <= sizeof rs485Before_);
    if (fd_ < 0) return SysError{EBADF, "ioctl(TIOCSRS485)"};
    // A second call would save the keyed parameters as the earlier ones, and Close could no longer
    // restore the real ones.
    if (rs485Changed_) return {};
    const Rs485Ioctl call = g_rs485Ioctl.load();
    serial_rs485 before{};
    if (const int e = call(fd_, TIOCGRS485, &before)) return SysError{e, "ioctl(TIOCGRS485)"};
    serial_rs485 keyed{};
    // The other fields stay zero, which asks for no delay before or after sending.
    keyed.flags = kKeyedAsAsked;
    if (const int e = call(fd_, TIOCSRS485, &keyed)) return SysError{e, "ioctl(TIOCSRS485)"};
    // The driver writes back what it took. One that left the mode off, keys
    // RTS the other way round or delays it is given its old parameters back.
    if ((keyed.flags & kKeyingFlags) != kKeyedAsAsked || keyed.delay_rts_before_send != 0 ||
        keyed.delay_rts_after_send != 0) {
        call(fd_, TIOCSRS485, &before);
        return SysError{EINVAL, "ioctl(TIOCSRS485), taken otherwise"};
    }
    // Kept as raw bytes until Close copies them back into a serial_rs485; the assertion above
    // makes sure they fit.
    std::memcpy(rs485Before_.data(), &before, sizeof before);
    rs485Changed_ = true;
    return {};
}

SysError SerialDevice::SetRts(bool on) {
    return SetModemLine(TIOCM_RTS, on, on ? LineEventKind::kRtsOn : LineEventKind::kRtsOff);
}
SysError SerialDevice::SetDtr(bool on) {
    return SetModemLine(TIOCM_DTR, on, on ? LineEventKind::kDtrOn : LineEventKind::kDtrOff);
}

// Observers are told of failed and refused changes too, with done false, so they must check it
// before taking the line as changed.
SysError SerialDevice::SetModemLine(int line, bool on, LineEventKind kind) {
    // Stamped when the call starts: the line cannot change before that, so a
    // drop is never reported earlier than it happened.
    const std::int64_t startNs = MonotonicNs();
    SysError error;
    // A nonzero refusal is an errno returned in place of touching the line, and it does not go
    // through WatchGone.
    if (const int refused = TakeLineChangeRefusal(path_, kind))
        error = SysError{refused, on ? "ioctl(TIOCMBIS)" : "ioctl(TIOCMBIC)"};
    else
        error = WatchGone(ModemLine(fd_, line, on));
    Notify(kind, startNs, {}, error.ok());
    return error;
}

// Input drops bytes received but not read, Output those written but not sent, and any other value
// drops both.
SysError SerialDevice::Purge(PurgeWhat what) {
    if (fd_ < 0) return SysError{EBADF, "tcflush"};
    const int queue = what == PurgeWhat::Input    ? TCIFLUSH
                      : what == PurgeWhat::Output ? TCOFLUSH
                                                  : TCIOFLUSH;
    if (::tcflush(fd_, queue) != 0) return WatchGone(SysError::FromErrno("tcflush"));
    return {};
}

SysError SerialDevice::QueuedInput(std::size_t& count) const {
    // Set before the ioctl, so a failed call leaves zero and not an old count.
    count = 0;
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) return SysError::FromErrno("ioctl(FIONREAD)");
    count = queued > 0 ? static_cast<std::size_t>(queued) : 0;
    return {};
}

namespace {

// The tty reports a hang-up (or an error) now, without waiting.
bool HungUp(int fd) {
    // poll reports hang-ups and errors whether asked for or not; input alone makes this answer
    // false.
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 0) < 0) return false;
    return (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

// Success with got at 0 means there was nothing to read, not the end of the line. Observers hear
// only of reads that brought bytes.
SysError SerialDevice::Read(std::uint8_t* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    // A zero-size read also returns 0 and would be confused with the hang-up case below.
    if (size == 0) return {};
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            Notify(LineEventKind::kRead, MonotonicNs(), {buffer, got}, true);
            return {};
        }
        // With VMIN and VTIME 0 a tty answers 0 both when it has been hung
        // up (the other side of a pseudo-terminal closed, an adapter
        // unplugged) and when nothing is queued, as when another thread
        // purged the input between a poll and this read. Only a hang-up
        // that poll reports ends the line.
        if (n == 0) return HungUp(fd_) ? WatchGone(SysError{EIO, "read"}) : SysError{};
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return {};
        return WatchGone(SysError::FromErrno("read"));
    }
}

// May take only part of the data: with 10 bytes given and written at 4, the caller goes on from
// the fifth byte. A full output queue gives success with written at 0.
SysError SerialDevice::Write(const std::uint8_t* data, std::size_t size, std::size_t& written,
                             std::int64_t* startedNs) {
    written = 0;
    if (size == 0) return {};
    for (;;) {
        // Taken anew for each try, so after an interrupted call the time is that of the write that
        // went through.
        const std::int64_t startNs = MonotonicNs();
        if (startedNs) *startedNs = startNs;
        const ssize_t n = ::write(fd_, data, size);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            if (written > 0) Notify(LineEventKind::kWritten, startNs, {data, written}, true);
            return {};
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return {};
        return WatchGone(SysError::FromErrno("write"));
    }
}

// readable and writable are filled in only for DeviceWait::Ready; on other outcomes they keep the
// caller's values.
DeviceWait SerialDevice::WaitReadOrWrite(bool forRead, bool forWrite,
                                         std::initializer_list<const ManualResetEvent*> events,
                                         int timeoutMs, int* eventIndex, bool* readable,
                                         bool* writable) const {
    // With neither direction asked for, the wait still ends on an event, a hang-up or the timeout.
    const short wanted = static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0));
    short revents = 0;
    const DeviceWait outcome = PollWithEvents(fd_, wanted, events, timeoutMs, eventIndex, &revents);
    // Called for its effect alone, because the caller gets the outcome and not an error.
    if (outcome == DeviceWait::Gone) WatchGone(SysError::Of(Cause::kDeviceGone, "poll"));
    if (outcome == DeviceWait::Ready) {
        if (readable) *readable = (revents & POLLIN) != 0;
        if (writable) *writable = (revents & POLLOUT) != 0;
    }
    return outcome;
}

}  // namespace velmora::platform
