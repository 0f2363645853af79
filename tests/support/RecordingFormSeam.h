// A form for tests: the controls in memory (MemoryFormSeam) and a log of
// every call, in order, as short readable lines such as
//   "banner Failed 写入失败，请插入新板卡... ..."  "enable 1004 1"  "step"
//   "message Form 错误: 串口未打开!"  "prompt 0 3"  "text 1007 1"
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "write/MemoryFormSeam.h"

namespace velmora::test {

// Logs what a caller does to a form as text lines that a test can compare. Calls that change a
// control go to the in-memory form first and are logged afterwards, so a line in the log means the
// state behind it is already set. Boxes, prompts and notices are only logged. Record appends under
// a mutex, and readers work on a copy, so the form may be driven from another thread while a test
// looks.
class RecordingFormSeam : public MemoryFormSeam {
  public:
    void ShowBanner(BannerState state, const std::string& text) override {
        MemoryFormSeam::ShowBanner(state, text);
        Record(std::string("banner ") + StateName(state) + " " + text);
    }
    void SetProgressRange(int maximum) override {
        MemoryFormSeam::SetProgressRange(maximum);
        Record("range " + std::to_string(maximum));
    }
    void StepProgress() override {
        MemoryFormSeam::StepProgress();
        Record("step");
    }
    void ResetProgress() override {
        MemoryFormSeam::ResetProgress();
        Record("reset");
    }
    void SetEnabled(ControlId id, bool enabled) override {
        MemoryFormSeam::SetEnabled(id, enabled);
        Record("enable " + std::to_string(id) + (enabled ? " 1" : " 0"));
    }
    void SetVisible(ControlId id, bool visible) override {
        MemoryFormSeam::SetVisible(id, visible);
        Record("visible " + std::to_string(id) + (visible ? " 1" : " 0"));
    }
    void SetText(ControlId id, const std::string& text) override {
        MemoryFormSeam::SetText(id, text);
        Record("text " + std::to_string(id) + " " + text);
    }
    void SetWaitCursor(bool on) override {
        MemoryFormSeam::SetWaitCursor(on);
        Record(on ? "cursor wait" : "cursor normal");
    }
    void MessageBox(BoxKind kind, const std::string& text) override {
        Record(std::string("message ") + (kind == BoxKind::Form ? "Form " : "Application ") + text);
    }
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override {
        // With protocol 0 and port 3 the line is "prompt 0 3", and an automatic run makes it
        // "prompt 0 3 auto".
        Record("prompt " + std::to_string(protocol) + " " + std::to_string(portNumber) +
               (automaticRun ? " auto" : ""));
    }
    void Notice(const std::string& text) override { Record("notice " + text); }

    std::vector<std::string> Log() const {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // Empties the log but leaves the controls as they are, so a test can set up a form and then
    // record from there.
    void ClearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }
    // Lines of the log that begin with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        // Log() returns a copy that lives until the loop ends, so the mutex is not held while the
        // lines are compared.
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Compares whole lines, unlike Lines: "enable 1004" does not count "enable 1004 1".
    int Count(const std::string& line) const {
        const auto log = Log();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    static const char* StateName(BannerState state) {
        switch (state) {
            case BannerState::Idle:
                return "Idle";
            case BannerState::Writing:
                return "Writing";
            case BannerState::Succeeded:
                return "Succeeded";
            case BannerState::Failed:
                return "Failed";
        }
        // Reached only by a value outside the four states. With no default above, a compiler can
        // warn when a new state lacks its name.
        return "?";
    }

  private:
    void Record(std::string line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(std::move(line));
    }

    // Mutable because the const Log() locks it too.
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace velmora::test
