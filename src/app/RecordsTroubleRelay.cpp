#include "app/RecordsTroubleRelay.h"

namespace velmora {

void RecordsTroubleRelay::Report(bool troubled) {
    {
        std::lock_guard lock(mutex_);
        troubled_ = troubled;
    }
    // A named slot without arguments: what Qt does to hand the call over stays
    // inside Qt's own library; the state itself is under our lock.
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void RecordsTroubleRelay::SetReceiver(std::function<void(bool troubled)> receiver) {
    receiver_ = std::move(receiver);
}

void RecordsTroubleRelay::Deliver() {
    bool troubled = false;
    {
        std::lock_guard lock(mutex_);
        troubled = troubled_;
    }
    if (receiver_) receiver_(troubled);
}

}  // namespace velmora
