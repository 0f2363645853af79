// A manual-reset event: once set it stays set until reset, and every waiter
// sees it. It is backed by an eventfd on POSIX and an event object on Windows,
// so that it can be waited for together with a serial device (the readers
// wait for "bytes or stop" in one wait).
#pragma once

#include <initializer_list>

namespace velmora::platform {

inline constexpr int kWaitForever = -1;
inline constexpr int kWaitTimedOut = -1;
inline constexpr int kWaitFailed = -2;

class ManualResetEvent {
  public:
    explicit ManualResetEvent(bool initiallySet = false);
    ~ManualResetEvent();
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event is set within timeoutMs (kWaitForever: no limit).
    bool Wait(int timeoutMs) const;

#ifdef _WIN32
    // The event object (a HANDLE), for WaitForMultipleObjects only.
    void* Handle() const {
        return handle_;
    }
#else
    // The descriptor is readable while the event is set. For poll only: never
    // read from or write to it directly.
    int Fd() const {
        return fd_;
    }
#endif

  private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
};

// Waits until any of the events is set. Returns the index of the first set
// event (in the order given), kWaitTimedOut after timeoutMs, or kWaitFailed when
// the wait itself failed.
int WaitForAny(std::initializer_list<const ManualResetEvent*> events, int timeoutMs);

}  // namespace velmora::platform
