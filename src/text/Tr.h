// The texts an operator reads, in the current language (text/Language.h).
// The Chinese text is the key: the code keeps the system's own words, and
// po/en.po gives each its English. xgettext finds the texts by these names
// (scripts/update-po.sh):
//
//   Tr("请选择串口！")                      where the text is shown or printed
//   N_("板卡不支持")                       where it is kept (a constant, a table),
//                                          to be shown through Tr or ShownText
//   TrArgs("无法打开 COM%1", {number})      a text with values put in
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is defined; it stays Chinese there.
#define N_(text) text

namespace velmora::text {

// chinese in the current language: itself in Chinese, and in English as well
// when the catalogue has no English for it (a text that is English already:
// a path, a number, a system error).
const char* Tr(const char* chinese);

// The pattern in the current language with %1, %2, ... replaced by args.
std::string TrArgs(const char* pattern, std::initializer_list<std::string_view> args);

// A text kept in Chinese (a banner, a message) as it is shown: the catalogue's
// English of the whole text, else of its parts when it ends with a note in
// full-width parentheses ("请插入新板卡... ...（串口已断开）"), else itself.
std::string ShownText(const std::string& chinese);

// The English of chinese; empty when the catalogue has none. For the checks.
std::string_view EnglishOf(std::string_view chinese);

}  // namespace velmora::text
