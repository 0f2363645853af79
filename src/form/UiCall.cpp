/*
 * Lends the worker's function by address: the lock covers the whole blocking wait, so pending_
 * stays valid and is not replaced before RunPending returns.
 */
#include "form/UiCall.h"

#include "platform/HappensBefore.h"

namespace velmora {

void UiCall::Run(const std::function<void()>& function) {
    std::lock_guard turn(turn_);
    pending_ = &function;
    platform::HappensBefore(this);
    QMetaObject::invokeMethod(this, "RunPending", Qt::BlockingQueuedConnection);
    platform::HappensAfter(this);
    pending_ = nullptr;
}

void UiCall::RunPending() {
    platform::HappensAfter(this);
    (*pending_)();
    platform::HappensBefore(this);
}

}  // namespace velmora
