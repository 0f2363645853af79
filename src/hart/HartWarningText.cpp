/*
 * Puts together the warning text of a reply from two tables and a switch: first what the response
 * code means for the command, then the words of each set status bit. The lookups work on the
 * source-language text, and a function passed along as words decides whether it stays as it is or
 * is translated. The kept and the shown warning therefore have the same structure and differ in
 * language alone.
 */
#include "hart/HartWarningText.h"

#include <algorithm>
#include <initializer_list>

#include "text/Tr.h"

namespace velmora::hart {

namespace {

constexpr const char* kWarningPrefix = N_("警告 -- ");

// One meaning of a response code, for the commands listed.
struct CommandSpecificText {
    std::uint8_t responseCode;
    std::initializer_list<int> commands;
    const char* text;
};

// Response codes 9 to 15 say different things for different commands.
const CommandSpecificText kCommandSpecificTexts[] = {
    {9, {35, 36, 37, 65}, N_("警告 -- 量程下限过高!")},
    {9, {43, 52}, N_("警告 -- 过程变量值过大!")},
    {9, {45, 46, 67, 68}, N_("警告 -- 未在适当电流模式下!")},
    {10, {35, 65}, N_("警告 -- 量程下限过低!")},
    {10, {36, 37, 43, 52}, N_("警告 -- 过程变量值过小!")},
    {11, {35, 36, 37, 65}, N_("警告 -- 量程上限过高!")},
    {11, {40, 45, 46, 66, 67, 68}, N_("警告 -- 在多点模式下!")},
    {11, {53}, N_("警告 -- 变送器变量代码无效!")},
    {12, {35, 36, 37, 65}, N_("警告 -- 量程上限过低!")},
    {12, {53, 66, 67, 68}, N_("警告 -- 单位代码无效!")},
    {13, {35, 36}, N_("警告 -- 量程上下限均超限!")},
    {13, {69}, N_("警告 -- 转换函数代码无效!")},
    {14, {35, 36, 65}, N_("警告 -- 量程过小!")},
    {14, {69}, N_("警告 -- 转换函数代码无效!")},
    {15, {65, 66, 67, 68, 69}, N_("警告 -- 模拟输出序号无效!")},
};

struct StatusBitText {
    std::uint8_t mask;
    const char* text;
};

// The order here is the order of the words in the joined text.
const StatusBitText kStatusBitTexts[] = {
    {0x01, N_("主变量超限！")},
    {0x02, N_("非主变量超限！")},
    {0x04, N_("模拟输出饱和！")},
    {0x08, N_("模拟输出固定！")},
    {0x10, N_("可获取更多设备状态信息！")},
    {0x80, N_("现场设备误动作！")},
};

// The system's own words: the trace's, whatever the language.
const char* SystemWords(const char* text) {
    // Has the signature of text::Tr, so either one can be passed as words.
    return text;
}

const char* ResponseCodeWords(std::uint8_t responseCode, std::uint8_t command) {
    switch (responseCode) {
        case 2:
            return N_("警告 -- 无效选择!");
        case 3:
            return N_("警告 -- 通过的参数过大!");
        case 4:
            return N_("警告 -- 通过的参数过小!");
        case 5:
            return N_("警告 -- 接收的数据过少!");
        case 6:
            return N_("警告 -- 指令（代码）错!");
        case 7:
            return N_("警告 -- 在写保护模式下!");
        case 16:
            return N_("警告 -- 指令被禁用!");
        case 28:
            return N_("警告 -- 无效选择!");
        case 32:
            return N_("警告 -- 设备忙!");
        case 64:
            return N_("警告 -- 无效选择!");
        default:
            break;
    }
    // No pair of code and command occurs twice in the table, so the order of its entries does not
    // matter. Code 9 finds the lower-range text for command 35, the current-mode text for command
    // 45 and nothing for command 1.
    for (const CommandSpecificText& entry : kCommandSpecificTexts) {
        if (entry.responseCode == responseCode &&
            std::find(entry.commands.begin(), entry.commands.end(), command) !=
                entry.commands.end())
            return entry.text;
    }
    return "";
}

std::string StatusWords(std::uint8_t deviceStatus, const char* (*words)(const char*)) {
    std::string text;
    for (const StatusBitText& bit : kStatusBitTexts) {
        // Status 0x81 gives the text of 0x01 directly followed by that of 0x80.
        if (deviceStatus & bit.mask) text += words(bit.text);
    }
    return text;
}

std::string Warning(std::uint8_t responseCode, std::uint8_t deviceStatus, std::uint8_t command,
                    const char* (*words)(const char*)) {
    const std::string codeText = words(ResponseCodeWords(responseCode, command));
    const std::string statusText = StatusWords(deviceStatus, words);
    if (codeText.empty() && statusText.empty()) return {};
    // The response-code texts already begin with the prefix, so only a status text standing alone
    // needs it.
    if (codeText.empty()) return words(kWarningPrefix) + statusText;
    return codeText + statusText;
}

}  // namespace

std::string ResponseCodeText(std::uint8_t responseCode, std::uint8_t command) {
    return ResponseCodeWords(responseCode, command);
}

// Passes SystemWords, so the result does not follow the current language.
std::string DeviceStatusText(std::uint8_t deviceStatus) {
    return StatusWords(deviceStatus, SystemWords);
}

std::string ComposeHartWarning(std::uint8_t responseCode, std::uint8_t deviceStatus,
                               std::uint8_t command) {
    return Warning(responseCode, deviceStatus, command, SystemWords);
}

std::string ShownHartWarning(std::uint8_t responseCode, std::uint8_t deviceStatus,
                             std::uint8_t command) {
    return Warning(responseCode, deviceStatus, command, text::Tr);
}

}  // namespace velmora::hart
