/*
 * Pairs a std::thread with an event set after the body returns, because std::thread::join has no
 * time-out of its own.
 */
#include "platform/Thread.h"

#include <system_error>

namespace velmora::platform {

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body) {
    if (thread_.joinable()) return false;
    finished_ = std::make_shared<ManualResetEvent>(false);
    try {
        thread_ = std::thread([finished = finished_, body = std::move(body)] {
            body();
            finished->Set();
        });
    } catch (const std::system_error&) {
        // No thread will set the new event, so it is set here to keep Finished true.
        finished_->Set();
        return false;
    }
    return true;
}

bool Thread::Finished() const {
    return finished_->IsSet();
}

bool Thread::Join(int timeoutMs) {
    if (!thread_.joinable()) return true;
    if (!finished_->Wait(timeoutMs)) return false;
    thread_.join();
    return true;
}

}  // namespace velmora::platform
