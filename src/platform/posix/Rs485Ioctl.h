// The call through which a serial device reads and sets its driver's RS-485
// parameters: ioctl(fd, TIOCGRS485 or TIOCSRS485, parameters). Tests put a
// stand-in in its place to see what a driver would be handed, or to play a
// driver that has the mode.
#pragma once

#include <linux/serial.h>

namespace velmora::platform {

// Returns 0 or an errno. For TIOCSRS485 the driver writes back what it took.
using Rs485Ioctl = int (*)(int fd, unsigned long request, serial_rs485* parameters);

// Puts call in the system's place (nullptr: the system's ioctl again) and
// returns the call that was in place. For tests only, with no device open.
Rs485Ioctl ReplaceRs485Ioctl(Rs485Ioctl call);

}  // namespace velmora::platform
