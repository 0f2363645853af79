// The status operations: the banner, the progress bar and the counter of
// boards written, as the write procedures drive them from any thread.
#pragma once

#include <string>

#include "text/Tr.h"
#include "write/BoardOutcome.h"
#include "write/FormState.h"

namespace velmora {

inline constexpr int kSlot = 0;  // the one banner

void ShowIdle(FormState& form, int slot, const std::string& text);       // grey; enables "停止"
void ShowWriting(FormState& form, int slot, const std::string& text);    // light yellow
void ShowSucceeded(FormState& form, int slot, const std::string& text);  // green
void ShowFailed(FormState& form, int slot, const std::string& text);     // red
void SetProgressRange(FormState& form, int maximum);                     // 0..maximum, at 0
void StepProgress(FormState& form);
void ResetProgress(FormState& form);
void CountSuccess(FormState& form);
// Shows the count of boards written so far ("0" before the first).
void ShowCount(FormState& form);

// The status panel with no write going on, as after a change of protocol:
// the grey banner with the maker's text (kTextMakerBanner) and the progress
// bar at 0. "停止" is not touched.
void ShowNoWrite(FormState& form, int slot);

// An automatic run has ended by itself (a HART revision error): the banner
// keeps its colour and text and adds kTextRunStopped. "停止" is not touched.
void ShowRunStopped(FormState& form, int slot);

// The banner of a board's outcome (its colour and text from the outcome
// table); a plain failure that ends an automatic run adds kTextRunStopped.
void ShowOutcome(FormState& form, int slot, BoardOutcome outcome, bool endsAutomaticRun);

// The banner's text as a window lays it out: kTextRunStopped starts a line of
// its own, so that a banner wrapped to its width never breaks inside the note.
// The text itself (events, records, the console) keeps the note on its line.
std::string BannerLayoutText(const std::string& text);

// The failure prompt's text for a protocol and COM number. It begins
// "单次写入失败！" after a single write; a board of an automatic run was no
// single write, and its prompt begins "写入失败！".
std::string FailurePromptText(int protocol, int portNumber, bool automaticRun);

// The banner texts. The maker's text is the banner's text before the first
// write, and again after a change of protocol.
inline constexpr const char* kTextMakerBanner = N_("Velmora 启动画面写入工具");
inline constexpr const char* kTextPreparing = N_("准备写入... ...");
inline constexpr const char* kTextInsertBoard = N_("请插入新板卡... ...");
inline constexpr const char* kTextWriting = N_("正在写入，请稍候... ...");
inline constexpr const char* kTextSucceeded = N_("写入成功，请插入新板卡... ...");
inline constexpr const char* kTextFailed = N_("写入失败，请插入新板卡... ...");
inline constexpr const char* kTextNotSupported = N_("板卡不支持");
inline constexpr const char* kTextWriteProtected = N_("板卡写保护");
// The record's banner of a board whose station (a process of a gang) ended in
// its middle; no window shows it as a banner.
inline constexpr const char* kTextBoardLost = N_("工位意外停止，当前板卡未写完");
// Added to the banner when an automatic run has ended by itself: nothing waits
// for the next board any more.
inline constexpr const char* kTextRunStopped = N_("（自动写入已停止）");

}  // namespace velmora
