#include "platform/Clock.h"

#include <windows.h>

#include "FineTimer.h"

namespace velmora::platform {

namespace {
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kNsPer100ns = 100;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

std::int64_t CounterFrequency() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    return frequency;
}

// One waitable timer per sleeping thread: a high-resolution one where the
// system has them (Windows 10 1803 on), else an ordinary one on the 1 ms timer.
class ThreadTimer {
  public:
    ThreadTimer() {
        handle_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                           TIMER_ALL_ACCESS);
        if (handle_ == nullptr) {
            UseFineTimer();
            handle_ = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
        }
    }
    ~ThreadTimer() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // False when no timer could be made or armed.
    bool Sleep(std::int64_t ns) {
        if (handle_ == nullptr) return false;
        LARGE_INTEGER due;
        due.QuadPart = -((ns + kNsPer100ns - 1) / kNsPer100ns);  // relative, in 100 ns
        if (!::SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) return false;
        return ::WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0;
    }

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace

std::int64_t MonotonicNs() {
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    const std::int64_t f = CounterFrequency();
    const std::int64_t c = counter.QuadPart;
    // Split so that the product cannot overflow.
    return c / f * kNsPerSecond + c % f * kNsPerSecond / f;
}

void SleepUntilNs(std::int64_t targetNs) {
    thread_local ThreadTimer timer;
    for (;;) {
        const std::int64_t left = targetNs - MonotonicNs();
        if (left <= 0) return;
        if (!timer.Sleep(left)) {
            UseFineTimer();
            ::Sleep(static_cast<DWORD>(left / 1'000'000 + 1));
        }
    }
}

}  // namespace velmora::platform
