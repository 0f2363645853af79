/*
 * Keeps one process-wide registry of line observers and of planned refusals, both guarded by the
 * same mutex. Devices pass events through NotifyLineObservers and ask TakeLineChangeRefusal
 * whether a change must fail. Atomic counts mirror the two lists, so both calls return without
 * locking while their list is empty.
 */
#include "platform/LineObserver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

struct Registry {
    std::mutex lock;
    std::vector<LineObserver*> observers;
    // Lets the devices skip the lock when nobody watches (the usual case).
    std::atomic<int> count{0};

    // One planned failure; skip counts the matching changes still to be let through.
    struct Refusal {
        std::string path;
        LineEventKind kind;
        int errnoValue;
        int skip;
    };
    std::vector<Refusal> refusals;
    std::atomic<int> refusalCount{0};
};

Registry& TheRegistry() {
    // Built on first use, which C++ makes thread-safe, so callers need not depend on static
    // initialisation order.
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
    // Drops every entry of this observer if it was added more than once; an unknown one changes
    // nothing.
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

void RefuseLineChange(const std::string& path, LineEventKind kind, int errnoValue, int skip) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.refusals.push_back({path, kind, errnoValue, skip});
    r.refusalCount.store(static_cast<int>(r.refusals.size()));
}

int TakeLineChangeRefusal(const std::string& path, LineEventKind kind) {
    Registry& r = TheRegistry();
    if (r.refusalCount.load(std::memory_order_acquire) == 0) return 0;
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.refusals.begin(); it != r.refusals.end(); ++it) {
        if (it->path != path || it->kind != kind) continue;
        // With skip 2, two matching calls return 0 and the third returns the error. Returning here
        // lets only the first matching entry count a change; later entries for the same path and
        // kind wait until it is used up.
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        const int code = it->errnoValue;
        r.refusals.erase(it);
        r.refusalCount.store(static_cast<int>(r.refusals.size()));
        return code;
    }
    return 0;
}

}  // namespace velmora::platform
