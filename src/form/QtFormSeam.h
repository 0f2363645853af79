// The form seam on the Qt window. A call from a worker is carried out on the
// user-interface thread and returns when it is done (a blocking queued call);
// a call on the user-interface thread runs at once. Waits of the
// user-interface thread run a nested event loop, so that the workers' calls
// still get through.
#pragma once

#include <QObject>

#include "form/UiCall.h"
#include "write/FormSeam.h"

class QEventLoop;

namespace velmora {

class CTolvaneView;

class QtFormSeam : public FormSeam {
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
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber) override;
    bool PumpUntil(const platform::ManualResetEvent& event) override;

    // A close request for the window arrived. While a wait runs, the request
    // is taken by the wait: it ends the wait (unless the form is already
    // going away, when nothing may end it) and the window stays open. True
    // when the request was taken that way.
    bool TakeCloseRequest();
    // From now on close requests no longer end a wait: the form waits for
    // its workers before it goes away.
    void SetClosing() { closing_ = true; }
    bool Waiting() const { return pump_ != nullptr; }

  private:
    template <typename Call>
    auto OnUiThread(Call&& call);

    CTolvaneView& view_;
    UiCall uiCall_;
    QEventLoop* pump_ = nullptr;  // the innermost running wait
    bool closing_ = false;
    bool waitCursor_ = false;
};

}  // namespace velmora
