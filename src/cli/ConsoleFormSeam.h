// The form of velmora-cli: the controls kept in memory, and what the operator
// would see printed as lines on standard output (messages on standard error).
#pragma once

#include <cstdio>
#include <string>

#include "cli/CliFormSeam.h"

namespace velmora {

class ConsoleFormSeam : public CliFormSeam {
  public:
    explicit ConsoleFormSeam(std::FILE* out = stdout, std::FILE* err = stderr);

    void StepProgress() override;
    void SetText(ControlId id, const std::string& text) override;
    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void AwaitingRemoval() override;

    void Stopping() override;
    void SingleResult(bool written, int code) override;
    void RunEnd(int written, int failed) override;
    void CannotStart(const std::string& cause) override;

  protected:
    void BannerChanged(BannerState state, const std::string& text) override;

  private:
    void Line(std::FILE* stream, const std::string& label, const std::string& text);

    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace velmora
