/*
 * Holds the state of a form's controls in maps keyed by control id, so the procedures can run with
 * no window. Each method that reads or changes this state takes mutex_ for its whole body: one
 * call is atomic, but two calls in a row may see a worker's change in between. The mutex is not
 * recursive, so a derived class must not call these methods while it holds it. Message boxes,
 * prompts and notices leave no trace here unless a derived class overrides them.
 */
#include "write/MemoryFormSeam.h"

#include <algorithm>

#include "platform/ManualResetEvent.h"

namespace velmora {

void MemoryFormSeam::ShowBanner(BannerState state, const std::string& text) {
    std::lock_guard lock(mutex_);
    banner_ = state;
    bannerText_ = text;
}

// The position returns to 0 with the new range, so it cannot stand above a smaller maximum.
void MemoryFormSeam::SetProgressRange(int maximum) {
    std::lock_guard lock(mutex_);
    progressMax_ = maximum;
    progressPos_ = 0;
}

// With a maximum of 13, the thirteenth step reaches 13 and the fourteenth gives 1, not 0: the step
// that wraps counts itself.
void MemoryFormSeam::StepProgress() {
    std::lock_guard lock(mutex_);
    // A progress bar stops at its maximum; the next step wraps to the start,
    // as a stepping Windows progress bar does.
    progressPos_ = progressPos_ >= progressMax_ ? 1 : progressPos_ + 1;
}

void MemoryFormSeam::ResetProgress() {
    std::lock_guard lock(mutex_);
    progressPos_ = 0;
}

void MemoryFormSeam::SetEnabled(ControlId id, bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_[id] = enabled;
}

void MemoryFormSeam::SetVisible(ControlId id, bool visible) {
    std::lock_guard lock(mutex_);
    visible_[id] = visible;
}

// Looks in three places in turn: a combo box gives its selected entry, the banner's id the text
// from ShowBanner, any other id what SetText stored. An id that has a combo entry never gets as
// far as texts_.
std::string MemoryFormSeam::Text(ControlId id) {
    std::lock_guard lock(mutex_);
    if (auto c = combos_.find(id); c != combos_.end()) {
        const Combo& combo = c->second;
        return combo.selected >= 0 ? combo.entries[combo.selected].first : std::string();
    }
    if (id == kStatusBanner) return bannerText_;
    auto t = texts_.find(id);
    return t != texts_.end() ? t->second : std::string();
}

void MemoryFormSeam::SetText(ControlId id, const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_[id] = text;
}

// A fresh Combo drops the selection with the entries; an old index could point past the end of the
// next list.
void MemoryFormSeam::ComboClear(ControlId box) {
    std::lock_guard lock(mutex_);
    combos_[box] = Combo{};
}

void MemoryFormSeam::ComboAdd(ControlId box, const std::string& text, int data) {
    std::lock_guard lock(mutex_);
    combos_[box].entries.emplace_back(text, data);
}

// Takes the first entry whose data matches: with data 4800, 9600 and value 9600, selected becomes
// 1. Without a match the earlier selection is lost too.
bool MemoryFormSeam::ComboSelectByData(ControlId box, int value) {
    std::lock_guard lock(mutex_);
    Combo& combo = combos_[box];
    const auto it = std::find_if(combo.entries.begin(), combo.entries.end(),
                                 [value](const auto& e) { return e.second == value; });
    combo.selected = it == combo.entries.end() ? -1 : static_cast<int>(it - combo.entries.begin());
    return combo.selected >= 0;
}

void MemoryFormSeam::ComboClearSelection(ControlId box) {
    std::lock_guard lock(mutex_);
    combos_[box].selected = -1;
}

std::optional<int> MemoryFormSeam::ComboSelectedData(ControlId box) {
    std::lock_guard lock(mutex_);
    // An unknown box is created empty here, and its selected of -1 yields nullopt.
    const Combo& combo = combos_[box];
    if (combo.selected < 0) return std::nullopt;
    return combo.entries[combo.selected].second;
}

void MemoryFormSeam::SetWaitCursor(bool on) {
    std::lock_guard lock(mutex_);
    waitCursor_ = on;
}

void MemoryFormSeam::MessageBox(BoxKind, const std::string&) {}

void MemoryFormSeam::ShowFailurePrompt(int, int, bool) {}

void MemoryFormSeam::Notice(const std::string&) {}

// Waits without holding mutex_; otherwise a worker updating the form could never get on to set the
// event.
void MemoryFormSeam::PumpUntil(const platform::ManualResetEvent& event) {
    // Workers call this seam directly, so there is nothing to carry out here.
    event.Wait(platform::kWaitForever);
}

BannerState MemoryFormSeam::Banner() const {
    std::lock_guard lock(mutex_);
    return banner_;
}

std::string MemoryFormSeam::BannerText() const {
    std::lock_guard lock(mutex_);
    return bannerText_;
}

int MemoryFormSeam::ProgressPosition() const {
    std::lock_guard lock(mutex_);
    return progressPos_;
}

int MemoryFormSeam::ProgressMaximum() const {
    std::lock_guard lock(mutex_);
    return progressMax_;
}

// An id that SetEnabled never touched has no entry and counts as enabled.
bool MemoryFormSeam::Enabled(ControlId id) const {
    std::lock_guard lock(mutex_);
    auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
}

bool MemoryFormSeam::Visible(ControlId id) const {
    std::lock_guard lock(mutex_);
    auto it = visible_.find(id);
    return it == visible_.end() || it->second;
}

bool MemoryFormSeam::WaitCursor() const {
    std::lock_guard lock(mutex_);
    return waitCursor_;
}

MemoryFormSeam::Combo MemoryFormSeam::ComboState(ControlId box) const {
    std::lock_guard lock(mutex_);
    auto it = combos_.find(box);
    return it == combos_.end() ? Combo{} : it->second;
}

}  // namespace velmora
