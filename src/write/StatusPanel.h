// The status operations: the banner, the progress bar and the counter of
// boards written, as the write procedures drive them from any thread.
#pragma once

#include <string>

#include "write/FormState.h"

namespace velmora {

inline constexpr int kSlot = 0;  // the one banner

void ShowIdle(FormState& form, int slot, const std::string& text);       // grey; enables "停止"
void ShowWriting(FormState& form, int slot, const std::string& text);    // light yellow
void ShowSucceeded(FormState& form, int slot, const std::string& text);  // green
void ShowFailed(FormState& form, int slot, const std::string& text);     // red
void StepProgress(FormState& form);
void ResetProgress(FormState& form);
void CountSuccess(FormState& form);
// Shows the count of boards written so far ("0" before the first).
void ShowCount(FormState& form);

// The failure prompt's text for a protocol and COM number.
std::string FailurePromptText(int protocol, int portNumber);

// The banner texts.
inline constexpr const char* kTextPreparing = "准备写入... ...";
inline constexpr const char* kTextInsertBoard = "请插入新板卡... ...";
inline constexpr const char* kTextWriting = "正在写入，请稍候... ...";
inline constexpr const char* kTextSucceeded = "写入成功，请插入新板卡... ...";
inline constexpr const char* kTextFailed = "写入失败，请插入新板卡... ...";
inline constexpr const char* kTextNotSupported = "板卡不支持";
inline constexpr const char* kTextWriteProtected = "板卡写保护";

}  // namespace velmora
