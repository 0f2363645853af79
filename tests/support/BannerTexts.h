// The banner texts as an operator reads them, spelled out here rather than
// taken from the code, so that a wrong text in the code fails a test.
#pragma once

namespace velmora::test {

inline constexpr const char* kTextPreparing = "准备写入... ...";
inline constexpr const char* kTextWriting = "正在写入，请稍候... ...";
inline constexpr const char* kTextInsertBoard = "请插入新板卡... ...";
inline constexpr const char* kTextSucceeded = "写入成功，请插入新板卡... ...";
inline constexpr const char* kTextFailed = "写入失败，请插入新板卡... ...";
inline constexpr const char* kTextNotSupported = "板卡不支持";
inline constexpr const char* kTextWriteProtected = "板卡写保护";

}  // namespace velmora::test
