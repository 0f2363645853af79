// A blocking call from a worker into the user-interface thread: the worker
// posts the function and waits until the user-interface thread has run it.
//
// The call goes through a named slot, so that all Qt does to hand it over
// (the posted event, its semaphore, the worker's stack it reads) stays inside
// Qt's own library. Qt is not built with ThreadSanitizer, so the hand-over is
// announced to it here: before the post and after the run, and taken over
// when the run starts and after the wait.
#pragma once

#include <QObject>
#include <functional>
#include <mutex>

namespace velmora {

class UiCall : public QObject {
    Q_OBJECT

  public:
    // Construct on the user-interface thread.
    UiCall() = default;

    // From a worker: runs function on the user-interface thread and returns
    // when it has run. Workers take turns.
    void Run(const std::function<void()>& function);

  private slots:
    void RunPending();

  private:
    std::mutex turn_;
    const std::function<void()>* pending_ = nullptr;
};

}  // namespace velmora
