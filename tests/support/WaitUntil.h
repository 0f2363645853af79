// A bounded wait for a state that another thread or process brings about.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

namespace velmora::test {

// Polls until done() or the deadline; true when done() came true.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const std::int64_t end = platform::TickMs() + timeoutMs;
    while (!done()) {
        if (platform::TickMs() > end) return false;
        platform::SleepMs(5);
    }
    return true;
}

}  // namespace velmora::test
