#include "write/StatusPanel.h"

#include <string>

namespace velmora {

namespace {

void SetBanner(FormState& form, BannerState state, const std::string& text) {
    form.banner = state;
    form.bannerText = text;
    form.ui.ShowBanner(state, text);
}

}  // namespace

void ShowIdle(FormState& form, int /*slot*/, const std::string& text) {
    SetBanner(form, BannerState::Idle, text);
    form.ui.SetEnabled(kStopButton, true);
}

void ShowWriting(FormState& form, int /*slot*/, const std::string& text) {
    SetBanner(form, BannerState::Writing, text);
}

void ShowSucceeded(FormState& form, int /*slot*/, const std::string& text) {
    SetBanner(form, BannerState::Succeeded, text);
}

void ShowFailed(FormState& form, int /*slot*/, const std::string& text) {
    SetBanner(form, BannerState::Failed, text);
}

void ShowNoWrite(FormState& form, int /*slot*/) {
    SetBanner(form, BannerState::Idle, kTextMakerBanner);
    form.ui.ResetProgress();
}

void ShowRunStopped(FormState& form, int /*slot*/) {
    SetBanner(form, form.banner, form.bannerText + kTextRunStopped);
}

void StepProgress(FormState& form) {
    form.ui.StepProgress();
}

void ResetProgress(FormState& form) {
    form.ui.ResetProgress();
}

void CountSuccess(FormState& form) {
    ++form.successCount;
    ShowCount(form);
}

void ShowCount(FormState& form) {
    form.ui.SetText(kCounter, std::to_string(form.successCount));
}

std::string PlainFailureText(bool endsAutomaticRun) {
    return endsAutomaticRun ? std::string(kTextFailed) + kTextRunStopped : kTextFailed;
}

std::string BannerLayoutText(const std::string& text) {
    const std::string note = kTextRunStopped;
    const std::size_t at = text.rfind(note);
    if (at == std::string::npos || at == 0 || text[at - 1] == '\n') return text;
    return text.substr(0, at) + "\n" + text.substr(at);
}

std::string FailurePromptText(int protocol, int portNumber, bool automaticRun) {
    const char* name = protocol == kProtocolHart         ? "HART"
                       : protocol == kProtocolProfibusPa ? "PROFIBUS PA"
                                                         : "MODBUS";
    return std::string(automaticRun ? "写入失败！" : "单次写入失败！") + "\n\n通讯协议：" + name +
           "\n当前COM：COM" + std::to_string(portNumber) + "\n请检查仪表类型和串口设置！";
}

}  // namespace velmora
