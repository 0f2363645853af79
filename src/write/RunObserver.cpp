/*
 * Passes each report to the observers in turn on the calling thread, so a slow one delays those
 * after it and the procedure itself. The list holds plain pointers, without ownership or a lock:
 * Add and Remove must not overlap a report, and an observer has to be removed before it is
 * destroyed.
 */
#include "write/RunObserver.h"

#include <algorithm>

namespace velmora {

// Drops every entry equal to observer and keeps the others in order; an unknown pointer changes
// nothing.
void RunObservers::Remove(RunObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void RunObservers::BannerShown(BannerState state, const std::string& text) {
    for (RunObserver* o : observers_)
        o->BannerShown(state, text);
}

void RunObservers::ProgressShown(int position, int maximum) {
    for (RunObserver* o : observers_)
        o->ProgressShown(position, maximum);
}

void RunObservers::CountShown(int count) {
    for (RunObserver* o : observers_)
        o->CountShown(count);
}

void RunObservers::BoardEnded(const BoardEnd& end) {
    for (RunObserver* o : observers_)
        o->BoardEnded(end);
}

void RunObservers::PortOpened(const PortOpenFailure* failure) {
    for (RunObserver* o : observers_)
        o->PortOpened(failure);
}

void RunObservers::PortPresence(bool present) {
    for (RunObserver* o : observers_)
        o->PortPresence(present);
}

void RunObservers::AwaitingRemoval() {
    for (RunObserver* o : observers_)
        o->AwaitingRemoval();
}

}  // namespace velmora
