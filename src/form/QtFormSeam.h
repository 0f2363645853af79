// The form seam on the Qt window. A call from a worker is carried out on the
// user-interface thread and returns when it is done (a blocking queued call);
// a call on the user-interface thread runs at once. Waits of the
// user-interface thread keep dispatching events, so that the workers' calls
// still get through whatever else arrives.
#pragma once

#include <QObject>

#include "form/UiCall.h"
#include "write/FormSeam.h"
#include "write/RunObserver.h"

namespace velmora {

class CTolvaneView;

// Also an observer of the form's runs: the window shows why a port could not
// be opened on its notice line.
class QtFormSeam : public FormSeam, public RunObserver {
  public:
    explicit QtFormSeam(CTolvaneView& view) : view_(view) {}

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
    void ShowLogoPreview(const BmpPicture* picture) override;
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void PortOpened(const PortOpenFailure* failure) override;
    void Notice(const std::string& text) override;
    void SettingsSaved(bool saved, const std::string& configPath) override;
    void PumpUntil(const platform::ManualResetEvent& event) override;

    // The window is closing: from now on no control is enabled again, so
    // the form takes no input until it is gone, and no box comes up (its
    // text goes to standard error; the caller goes on as after "确定").
    // User-interface thread only.
    void SetClosing() { closing_ = true; }
    bool Closing() const { return closing_; }

  private:
    template <typename Call>
    auto OnUiThread(Call&& call);

    CTolvaneView& view_;
    UiCall uiCall_;
    bool closing_ = false;
    bool waitCursor_ = false;
};

}  // namespace velmora
