// The form of velmora-cli: the controls kept in memory, and what the operator
// would see printed as lines on standard output (messages on standard error).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "write/MemoryFormSeam.h"

namespace velmora {

class ConsoleFormSeam : public MemoryFormSeam {
  public:
    explicit ConsoleFormSeam(std::FILE* out = stdout, std::FILE* err = stderr);

    void ShowBanner(BannerState state, const std::string& text) override;
    void StepProgress() override;
    void SetText(ControlId id, const std::string& text) override;
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber) override;
    void Notice(const std::string& text) override;

    // Boards reported failed (red banners) since the start.
    int FailedBanners() const;

  private:
    void Line(std::FILE* stream, const std::string& label, const std::string& text);

    std::FILE* out_;
    std::FILE* err_;
    int failedBanners_ = 0;
    std::optional<std::pair<BannerState, std::string>> printedBanner_;
};

}  // namespace velmora
