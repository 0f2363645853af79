// A form without a window: the controls' state kept in memory. The command
// line derives from it to print what the operator would see; the tests derive
// from it to record and inspect. Thread-safe: workers call it directly.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "write/FormSeam.h"

namespace velmora {

class MemoryFormSeam : public FormSeam {
  public:
    struct Combo {
        std::vector<std::pair<std::string, int>> entries;
        int selected = -1;
    };

    void ShowBanner(BannerState state, const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;
    void ResetProgress() override;
    void SetEnabled(ControlId id, bool enabled) override;
    void SetVisible(ControlId id, bool visible) override;
    std::string Text(ControlId id) override;
    void SetText(ControlId id, const std::string& text) override;
    void ComboClear(ControlId box) override;
    void ComboAdd(ControlId box, const std::string& text, int data) override;
    bool ComboSelectByData(ControlId box, int value) override;
    void ComboClearSelection(ControlId box) override;
    std::optional<int> ComboSelectedData(ControlId box) override;
    void SetWaitCursor(bool on) override;
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void PumpUntil(const platform::ManualResetEvent& event) override;

    // Inspection (copies, taken under the lock).
    BannerState Banner() const;
    std::string BannerText() const;
    int ProgressPosition() const;
    int ProgressMaximum() const;
    bool Enabled(ControlId id) const;  // controls start enabled
    bool Visible(ControlId id) const;  // and visible
    bool WaitCursor() const;
    Combo ComboState(ControlId box) const;

  protected:
    mutable std::mutex mutex_;

  private:
    BannerState banner_ = BannerState::Idle;
    std::string bannerText_;
    int progressMax_ = 100;
    int progressPos_ = 0;
    bool waitCursor_ = false;
    std::map<int, bool> enabled_;
    std::map<int, bool> visible_;
    std::map<int, std::string> texts_;
    std::map<int, Combo> combos_;
};

}  // namespace velmora
