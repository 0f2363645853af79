// A joinable worker thread whose end can be awaited with a time-out.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/ManualResetEvent.h"

namespace velmora::platform {

class Thread {
  public:
    Thread() = default;
    ~Thread();  // Joins a thread that is still running.
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts body on a new thread. False when a thread was already started and
    // not yet joined, or when the system cannot create one.
    bool Start(std::function<void()> body);

    // True while a started thread has not been joined.
    bool Started() const { return thread_.joinable(); }
    // True once the body has returned (or when nothing was started).
    bool Finished() const;

    // Waits up to timeoutMs for the body to return, then joins. False on time-out;
    // the thread is then still running and still owned by this object.
    bool Join(int timeoutMs = kWaitForever);

    // The event that is set when the body returns.
    const ManualResetEvent& FinishedEvent() const { return *finished_; }

  private:
    std::thread thread_;
    std::shared_ptr<ManualResetEvent> finished_ = std::make_shared<ManualResetEvent>(true);
};

// Raises the calling thread's scheduling priority where the system permits it.
// An ordinary user may not raise it; the thread then goes on at its priority
// and the result is false. Nothing is reported.
bool RaiseCurrentThreadPriority();

}  // namespace velmora::platform
