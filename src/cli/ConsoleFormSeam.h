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

    void MessageBox(BoxKind kind, const std::string& text) override;
    void ShowFailurePrompt(int protocol, int portNumber, bool automaticRun) override;
    void Notice(const std::string& text) override;
    void AwaitingRemoval() override;

    void Stopping() override;
    void SingleResult(std::optional<BoardOutcome> outcome) override;
    void RunEnd() override;
    void CannotStart(const std::string& cause, bool told) override;

  protected:
    void BannerChanged(BannerState state, const std::string& text) override;
    void ProgressStepped(int position, int maximum) override;
    void Counted(int count) override;

  private:
    void Line(std::FILE* stream, const std::string& label, const std::string& text);

    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace velmora
