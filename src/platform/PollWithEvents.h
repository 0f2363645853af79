// One descriptor and a set of events waited for together: the loop behind the
// waits of SerialDevice and PseudoTerminal. Internal to the platform layer.
#pragma once

#include <initializer_list>

#include "platform/ManualResetEvent.h"

namespace velmora::platform {

struct PollOutcome {
    enum class Kind { Descriptor, Event, TimedOut, Failed } kind;
    int eventIndex = -1;  // with Kind::Event: the first set event, in the order given
    short revents = 0;    // with Kind::Descriptor: what poll reported for the descriptor
};

// Waits until one of the events is set (reported first, in order), the
// descriptor reports any of wanted or a hang-up/error, or timeoutMs passes.
PollOutcome PollWithEvents(int fd, short wanted,
                           std::initializer_list<const ManualResetEvent*> events, int timeoutMs);

}  // namespace velmora::platform
