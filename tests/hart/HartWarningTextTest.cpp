// The warning text that tagHartComm composes from a reply's status bytes.
#include "hart/HartWarningText.h"

#include <gtest/gtest.h>

#include <string>

#include "ReplyFrames.h"
#include "hart/tagHartComm.h"

using namespace velmora::hart;
using namespace velmora::test;

namespace {

// Codes are kept as int so that a failure message prints them as numbers; a std::uint8_t would be
// streamed as a character. The test body narrows them, so values must stay within 0 to 255. An
// empty text means that no warning is expected, not even the prefix.
struct WarningCase {
    int responseCode;
    int deviceStatus;
    int command;
    std::string text;
};

class HartWarning : public ::testing::TestWithParam<WarningCase> {};

}  // namespace

// Compares the whole string, so the prefix, the order of the parts and the punctuation all count:
// the code text ends in an ASCII exclamation mark, the status texts in a full-width one.
TEST_P(HartWarning, ComposesTheText) {
    const WarningCase& c = GetParam();
    EXPECT_EQ(ComposeHartWarning(static_cast<std::uint8_t>(c.responseCode),
                                 static_cast<std::uint8_t>(c.deviceStatus),
                                 static_cast<std::uint8_t>(c.command)),
              c.text)
        << "code " << c.responseCode << " status " << c.deviceStatus << " command " << c.command;
}

// Status texts appear from bit 0 upwards, whatever the code says. 0x42 is bits 1 and 6, and as bit
// 6 has no text only 非主变量超限！ follows the busy text. 0x82 as a response code adds no text of its
// own, yet the 0x90 beside it still yields the texts of bits 4 and 7.
INSTANTIATE_TEST_SUITE_P(
    Table, HartWarning,
    ::testing::Values(
        // Neither part: success, unknown codes, a communication error.
        WarningCase{0, 0, 0, ""}, WarningCase{1, 0, 199, ""}, WarningCase{0x82, 0, 199, ""},
        WarningCase{0x87, 0, 199, ""}, WarningCase{0, 0x60, 0, ""},
        // Codes that mean the same for every command.
        WarningCase{2, 0, 199, "警告 -- 无效选择!"},
        WarningCase{3, 0, 0, "警告 -- 通过的参数过大!"},
        WarningCase{4, 0, 0, "警告 -- 通过的参数过小!"},
        WarningCase{5, 0, 0, "警告 -- 接收的数据过少!"},
        WarningCase{6, 0, 0, "警告 -- 指令（代码）错!"},
        WarningCase{7, 0, 199, "警告 -- 在写保护模式下!"},
        WarningCase{16, 0, 0, "警告 -- 指令被禁用!"}, WarningCase{28, 0, 0, "警告 -- 无效选择!"},
        WarningCase{32, 0, 199, "警告 -- 设备忙!"}, WarningCase{64, 0, 199, "警告 -- 无效选择!"},
        // Codes 9 to 15 depend on the command.
        WarningCase{9, 0, 37, "警告 -- 量程下限过高!"},
        WarningCase{9, 0, 52, "警告 -- 过程变量值过大!"},
        WarningCase{9, 0, 68, "警告 -- 未在适当电流模式下!"}, WarningCase{9, 0, 199, ""},
        WarningCase{10, 0, 65, "警告 -- 量程下限过低!"},
        WarningCase{10, 0, 43, "警告 -- 过程变量值过小!"},
        WarningCase{11, 0, 36, "警告 -- 量程上限过高!"},
        WarningCase{11, 0, 40, "警告 -- 在多点模式下!"},
        WarningCase{11, 0, 53, "警告 -- 变送器变量代码无效!"},
        WarningCase{12, 0, 35, "警告 -- 量程上限过低!"},
        WarningCase{12, 0, 66, "警告 -- 单位代码无效!"},
        WarningCase{13, 0, 36, "警告 -- 量程上下限均超限!"},
        WarningCase{13, 0, 69, "警告 -- 转换函数代码无效!"}, WarningCase{13, 0, 37, ""},
        WarningCase{14, 0, 65, "警告 -- 量程过小!"},
        WarningCase{14, 0, 69, "警告 -- 转换函数代码无效!"},
        WarningCase{15, 0, 67, "警告 -- 模拟输出序号无效!"}, WarningCase{15, 0, 35, ""},
        // Device status alone, every bit in its order; bits 5 and 6 say nothing.
        WarningCase{0, 0x01, 0, "警告 -- 主变量超限！"},
        WarningCase{0, 0xFF, 0,
                    "警告 -- 主变量超限！非主变量超限！模拟输出饱和！模拟输出固定！"
                    "可获取更多设备状态信息！现场设备误动作！"},
        WarningCase{0x82, 0x90, 199, "警告 -- 可获取更多设备状态信息！现场设备误动作！"},
        // Both: the code text directly followed by the status text.
        WarningCase{7, 0x0C, 199, "警告 -- 在写保护模式下!模拟输出饱和！模拟输出固定！"},
        WarningCase{32, 0x42, 0, "警告 -- 设备忙!非主变量超限！"}));

// Feeds a complete reply by hand: prepare a request, enable reception, receive, evaluate, and only
// then read the warning. Frame closes the reply with the XOR of 06 80 00 02 20 01, which is A5.
TEST(TagHartComm, KeepsTheWarningOfTheLastReplyEvaluated) {
    tagHartComm comm;
    EXPECT_EQ(comm.LastWarning(), "");
    ASSERT_TRUE(comm.PrepareRequest(0));
    comm.EnableReception(true);
    const Bytes reply = Frame(0x06, {0x80}, 0, 32, 0x01, {});
    comm.OnReceive(reply.data(), 0);  // an empty chunk changes nothing
    const Bytes framed = Concat({Preambles(3), reply});
    comm.OnReceive(framed.data(), framed.size());
    EXPECT_EQ(comm.EvaluateReply(), ReplyClass::Busy);
    EXPECT_EQ(comm.LastWarning(), "警告 -- 设备忙!主变量超限！");
}
