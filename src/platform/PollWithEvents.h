// One descriptor and a set of events waited for together: the loop behind the
// waits of SerialDevice and PseudoTerminal. Internal to the platform layer.
#pragma once

#include <initializer_list>

#include "platform/ManualResetEvent.h"
#include "platform/SerialDevice.h"

namespace velmora::platform {

// Waits until one of the events is set (reported first, its index in
// eventIndex), the descriptor reports any of wanted (Ready; revents receives
// what poll reported) or a hang-up or error without any of wanted (Gone), or
// timeoutMs passes. Wanted conditions come before a hang-up, so that the last
// bytes of a device that is going away are still read.
DeviceWait PollWithEvents(int fd, short wanted,
                          std::initializer_list<const ManualResetEvent*> events, int timeoutMs,
                          int* eventIndex, short* revents = nullptr);

}  // namespace velmora::platform
