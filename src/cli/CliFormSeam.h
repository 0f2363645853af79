// What the two outputs of velmora-cli share: the form kept in memory, the
// count of failed boards, the banner printed only when it changes, and the
// lines that end a run. ConsoleFormSeam prints lines for a person,
// EventFormSeam JSON objects for a program.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "write/MemoryFormSeam.h"

namespace velmora {

class CliFormSeam : public MemoryFormSeam {
  public:
    void ShowBanner(BannerState state, const std::string& text) override;

    // Boards reported failed (red banners) since the start.
    int FailedBanners() const;

    // A stop request arrived; the board in hand is finished first.
    virtual void Stopping() = 0;
    // The end of a single write.
    virtual void SingleResult(bool written, int code) = 0;
    // The end of an automatic run.
    virtual void RunEnd(int written, int failed) = 0;
    // Keeps why the port could not be opened (PortFailure), for the lines
    // that end the run; prints nothing itself.
    void PortOpenResult(const PortOpenFailure* failure) override;
    // Why the port could not be opened, in velmora-cli's words; empty when
    // it was, or when nothing tried.
    std::string PortFailure() const;
    // The run cannot start: its logo or its port cannot be used. cause says
    // why, in velmora-cli's words; empty when the message boxes shown have
    // said it.
    virtual void CannotStart(const std::string& cause) = 0;

  protected:
    // Called by ShowBanner when the banner differs from the one last shown:
    // the automatic loop shows the grey banner again after every empty probe,
    // and only what the operator would see change is printed.
    virtual void BannerChanged(BannerState state, const std::string& text) = 0;

  private:
    int failedBanners_ = 0;
    std::string portFailure_;
    std::optional<std::pair<BannerState, std::string>> shownBanner_;
};

}  // namespace velmora
