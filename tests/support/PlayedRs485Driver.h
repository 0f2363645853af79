// A serial driver with an RS-485 mode, played in place of the system's ioctl
// (platform/posix/Rs485Ioctl.h): it answers TIOCGRS485 with the parameters in
// force, takes those of TIOCSRS485 and writes back what it took, and keeps
// every call, so that a test sees what the driver was handed. Installed for
// the object's lifetime; one at a time.
#pragma once

#include <sys/ioctl.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/posix/Rs485Ioctl.h"

namespace velmora::test {

class PlayedRs485Driver {
  public:
    struct Call {
        unsigned long request;
        serial_rs485 parameters;  // as handed over
    };

    // inForce: the driver's parameters before anyone asks.
    explicit PlayedRs485Driver(serial_rs485 inForce = {}) {
        std::lock_guard lock(Mutex());
        State() = {inForce, {}, false};
        previous_ = platform::ReplaceRs485Ioctl(&Answer);
    }
    ~PlayedRs485Driver() { platform::ReplaceRs485Ioctl(previous_); }
    PlayedRs485Driver(const PlayedRs485Driver&) = delete;
    PlayedRs485Driver& operator=(const PlayedRs485Driver&) = delete;

    // The driver keys RTS after sending rather than while: it takes the mode
    // but not as asked.
    void KeyOtherwise() {
        std::lock_guard lock(Mutex());
        State().keyOtherwise = true;
    }
    std::vector<Call> Calls() const {
        std::lock_guard lock(Mutex());
        return State().calls;
    }
    serial_rs485 InForce() const {
        std::lock_guard lock(Mutex());
        return State().inForce;
    }

  private:
    struct Driver {
        serial_rs485 inForce;
        std::vector<Call> calls;
        bool keyOtherwise;
    };
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static Driver& State() {
        static Driver driver{};
        return driver;
    }
    static int Answer(int, unsigned long request, serial_rs485* parameters) {
        std::lock_guard lock(Mutex());
        Driver& d = State();
        d.calls.push_back({request, *parameters});
        if (request == TIOCGRS485) {
            *parameters = d.inForce;
            return 0;
        }
        d.inForce = *parameters;
        if (d.keyOtherwise && (d.inForce.flags & SER_RS485_ENABLED)) {
            d.inForce.flags &= ~SER_RS485_RTS_ON_SEND;
            d.inForce.flags |= SER_RS485_RTS_AFTER_SEND;
        }
        *parameters = d.inForce;
        return 0;
    }

    platform::Rs485Ioctl previous_;
};

}  // namespace velmora::test
