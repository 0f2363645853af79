// A thread wrapper whose body is the virtual Run() of a derived class.
//
// The thread has no window to show its errors in: they go to the message-box
// hook, which does nothing by default. The opening of the MODBUS port sets it
// to an application message box of the form, so that a reader that cannot be
// started reaches the operator.
#pragma once

#include <functional>
#include <string>

#include "platform/Thread.h"

namespace velmora::modbus {

class CThread {
  public:
    using MessageBoxHook = std::function<void(const std::string&)>;

    CThread() = default;
    // A derived class must have ended its thread before this runs (its Run()
    // is gone by then); the wrapper still joins a thread that has not.
    virtual ~CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts Run() on a new thread. A second Start while a thread is held, or
    // a thread the system cannot create, is reported to the hook; false then.
    bool Start();

    // The thread body. An exception that escapes it is swallowed.
    virtual int Run() = 0;

    // Waits up to timeoutMs for the thread to end and releases it. True when it
    // has ended (or none was started).
    bool WaitForEnd(int timeoutMs = kEndWaitMs);

    // True while a started thread has not been released by WaitForEnd.
    bool ThreadHeld() const { return thread_.Started(); }

    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

    static constexpr int kEndWaitMs = 5000;

  protected:
    // Raises the calling thread (call it from Run) to the highest priority the
    // system permits. Where an ordinary user may not, the thread goes on
    // quietly at its priority: a message box at every port opening would only
    // be noise. False then.
    static bool RaiseToHighestPriority();

    void ShowMessageBox(const std::string& text) const;

  private:
    platform::Thread thread_;
    MessageBoxHook messageBoxHook_;
};

}  // namespace velmora::modbus
