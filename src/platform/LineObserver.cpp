#include "platform/LineObserver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace velmora::platform {
namespace {

struct Registry {
    std::mutex lock;
    std::vector<LineObserver*> observers;
    // Lets the devices skip the lock when nobody watches (the usual case).
    std::atomic<int> count{0};
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void AddLineObserver(LineObserver* observer) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.observers.push_back(observer);
    r.count.store(static_cast<int>(r.observers.size()));
}

void RemoveLineObserver(LineObserver* observer) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.observers.erase(std::remove(r.observers.begin(), r.observers.end(), observer),
                      r.observers.end());
    r.count.store(static_cast<int>(r.observers.size()));
}

void NotifyLineObservers(const LineEvent& event) {
    Registry& r = TheRegistry();
    if (r.count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> guard(r.lock);
    for (LineObserver* observer : r.observers)
        observer->OnLineEvent(event);
}

}  // namespace velmora::platform
