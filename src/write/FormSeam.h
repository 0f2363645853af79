// Everything the write machinery does to the main form goes through this
// interface, so the procedures run the same under the Qt window, the command
// line and the tests.
//
// Every call may come from any thread. An implementation with a user-interface
// thread carries out a call from a worker on that thread and returns only when
// it is done, so that each update is visible before the worker's next step.
#pragma once

#include <optional>
#include <string>

#include "write/ControlId.h"

namespace velmora {

namespace platform {
class ManualResetEvent;
}
struct BmpPicture;

// The colours of the status banner (Windows colour values 0x00BBGGRR).
enum class BannerState { Idle, Writing, Succeeded, Failed };
unsigned BannerColour(BannerState state);

enum class BoxKind {
    Application,  // OK button, the application title "Velmora" as caption
    Form,         // owned by the form, caption "错误", error icon
};

class FormSeam {
  public:
    virtual ~FormSeam() = default;

    // Status banner (slot 0): colour by state, black text in the status font.
    virtual void ShowBanner(BannerState state, const std::string& text) = 0;

    // Progress bar 1023: range 0..maximum with step 1 and position 0; a step;
    // back to position 0.
    virtual void SetProgressRange(int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual void ResetProgress() = 0;

    // Any control by id.
    virtual void SetEnabled(ControlId id, bool enabled) = 0;
    virtual void SetVisible(ControlId id, bool visible) = 0;
    virtual std::string Text(ControlId id) = 0;
    virtual void SetText(ControlId id, const std::string& text) = 0;

    // Combo boxes (protocol, baud, COM, display switch): entries with 32-bit
    // item data, kept in the order added.
    virtual void ComboClear(ControlId box) = 0;
    virtual void ComboAdd(ControlId box, const std::string& text, int data) = 0;
    // Selects the first entry whose data equals value; with none, clears the
    // selection. True when an entry was selected.
    virtual bool ComboSelectByData(ControlId box, int value) = 0;
    virtual void ComboClearSelection(ControlId box) = 0;
    // Item data of the selected entry, if one is selected.
    virtual std::optional<int> ComboSelectedData(ControlId box) = 0;

    virtual void SetWaitCursor(bool on) = 0;

    // The logo preview (picture 1000): the picture just taken as the logo, or
    // none (null) when the file named in the path edit was refused. A form
    // without a preview does nothing.
    virtual void ShowLogoPreview(const BmpPicture* picture);

    // Modal message box; returns when the operator has closed it.
    virtual void MessageBox(BoxKind kind, const std::string& text) = 0;

    // The failure prompt of a single write, or of a board of an automatic run
    // that goes on past failed boards (automaticRun; FailurePromptText);
    // modal, returns when closed.
    virtual void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) = 0;

    // A line for the operator's log (standard error), for what the controls
    // do not show by themselves: a serial device that went away and came back.
    virtual void Notice(const std::string& text) = 0;

    // Whether config.ini took (true) or did not take (false) a choice just
    // saved; configPath names it. The window tells the operator while the
    // settings cannot be saved. Nothing by default.
    virtual void SettingsSaved(bool saved, const std::string& configPath);

    // Waits until the event is set, while still carrying out the updates that
    // a worker sends meanwhile, whatever else arrives.
    virtual void PumpUntil(const platform::ManualResetEvent& event) = 0;
};

}  // namespace velmora
