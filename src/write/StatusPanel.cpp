/*
 * Keeps three views of the status in step: the values in FormState, the controls behind form.ui
 * and the observers. Banner changes go through SetBanner and progress changes through SetProgress,
 * and the observers are told last, when the form and its controls already hold the new state.
 */
#include "write/StatusPanel.h"

#include <string>

namespace velmora {

namespace {

void SetBanner(FormState& form, BannerState state, const std::string& text) {
    form.banner = state;
    form.bannerText = text;
    // The form keeps the system's text (the record's banner); the operator
    // reads it in the chosen language.
    const std::string shown = text::ShownText(text);
    form.ui.ShowBanner(state, shown);
    form.observers.BannerShown(state, shown);
}

void SetProgress(FormState& form, int position) {
    form.progress = position;
    form.observers.ProgressShown(position, form.progressMaximum);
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
    ResetProgress(form);
}

void ShowRunStopped(FormState& form, int /*slot*/) {
    // Extends the stored system text, not the shown one, because SetBanner passes the result
    // through ShownText again. A second call would add the note twice.
    SetBanner(form, form.banner, form.bannerText + kTextRunStopped);
}

void SetProgressRange(FormState& form, int maximum) {
    // Stored before SetProgress, whose report to the observers reads it.
    form.progressMaximum = maximum;
    form.ui.SetProgressRange(maximum);
    SetProgress(form, 0);
}

// form.progress does not wrap at the maximum: after 13 of 13 a further step reports 14, so a new
// range or a reset belongs between boards.
void StepProgress(FormState& form) {
    form.ui.StepProgress();
    SetProgress(form, form.progress + 1);
}

void ResetProgress(FormState& form) {
    form.ui.ResetProgress();
    SetProgress(form, 0);
}

void CountSuccess(FormState& form) {
    ++form.successCount;
    ShowCount(form);
}

void ShowCount(FormState& form) {
    form.ui.SetText(kCounter, std::to_string(form.successCount));
    form.observers.CountShown(form.successCount);
}

void ShowOutcome(FormState& form, int /*slot*/, BoardOutcome outcome, bool endsAutomaticRun) {
    const OutcomeFacts& facts = FactsOf(outcome);
    std::string text = facts.bannerText;
    // The note needs both the outcome's endsRun and the caller's flag; either alone leaves the
    // table's text as it is.
    if (facts.endsRun && endsAutomaticRun) text += kTextRunStopped;
    SetBanner(form, facts.banner, text);
}

std::string BannerLayoutText(const std::string& text) {
    const std::string note = text::Tr(kTextRunStopped);
    const std::size_t at = text.rfind(note);
    // Nothing to break when the note is absent, is the whole text or already starts a line, so a
    // second pass changes nothing.
    if (at == std::string::npos || at == 0 || text[at - 1] == '\n') return text;
    // A note that begins with a space (its English) leaves it for the break.
    const std::size_t from = note.front() == ' ' ? at + 1 : at;
    // With "Failed (stopped)" and the note " (stopped)", at is 6 and from is 7, which gives
    // "Failed\n(stopped)".
    return text.substr(0, at) + "\n" + text.substr(from);
}

// Each case is one whole marked text, so a translation can word the full message; %1 takes the
// protocol's name, %2 the COM number.
std::string FailurePromptText(int protocol, int portNumber, bool automaticRun) {
    const char* name = ProtocolName(protocol);
    return text::TrArgs(
        automaticRun
            ? N_("写入失败！\n\n通讯协议：%1\n当前COM：COM%2\n请检查仪表类型和串口设置！")
            : N_("单次写入失败！\n\n通讯协议：%1\n当前COM：COM%2\n请检查仪表类型和串口设置！"),
        {name, std::to_string(portNumber)});
}

}  // namespace velmora
