#include "trace/ModbusFrameText.h"

#include <gtest/gtest.h>

#include "ModbusFrames.h"

namespace {

using velmora::test::Bytes;
using velmora::test::WithCrc;
using velmora::trace::DescribeModbusReply;
using velmora::trace::DescribeModbusRequest;
using velmora::trace::ModbusReplyLength;

// A logo block request as the tool sends it: offset, then 64 bytes.
Bytes BlockRequest(std::uint16_t reg, std::uint16_t offset) {
    Bytes f{
        0x01, 0x10, static_cast<std::uint8_t>(reg >> 8),    static_cast<std::uint8_t>(reg),   0x00,
        33,   66,   static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)};
    f.resize(f.size() + 64, 0xA5);
    return WithCrc(f);
}

struct Case {
    Bytes frame;
    std::string text;
};

TEST(ModbusFrameText, Requests) {
    Bytes badCrc = WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x08});
    badCrc.back() ^= 1;
    Bytes cutBlock = BlockRequest(0x401B, 64);
    cutBlock.resize(40);
    const Case cases[] = {
        {WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x08}),
         "slave 1, read input registers 0x8000, count 8"},
        {WithCrc({0x07, 0x03, 0x00, 0x00, 0x00, 0x02}),
         "slave 7, read holding registers 0x0000, count 2"},
        {BlockRequest(0x401B, 0), "slave 1, write registers 0x401B, count 33, block offset 0"},
        {BlockRequest(0x0416, 704), "slave 1, write registers 0x0416, count 33, block offset 704"},
        {WithCrc({0x01, 0x10, 0x10, 0x5B, 0x00, 0x01, 0x02, 0x00, 0x01}),
         "slave 1, write registers 0x105B, count 1, value 1"},
        {badCrc, "slave 1, read input registers 0x8000, count 8, CRC wrong"},
        {cutBlock,
         "slave 1, write registers 0x401B, count 33, byte count 66 does not fit, CRC wrong"},
        {WithCrc({0x01, 0x2B, 0x0E}), "slave 1, function 0x2B, 5 bytes"},
        {{0x01, 0x04}, "too short for a request"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeModbusRequest(c.frame), c.text);
}

TEST(ModbusFrameText, Replies) {
    Bytes readReply{0x01, 0x04, 16};
    readReply.resize(3 + 16, 0x11);
    readReply = WithCrc(readReply);
    Bytes badCrc = WithCrc({0x01, 0x10, 0x40, 0x1B, 0x00, 0x21});
    badCrc[6] ^= 0xFF;
    const Case cases[] = {
        {readReply, "slave 1, 16 data bytes"},
        {WithCrc({0x01, 0x10, 0x40, 0x1B, 0x00, 0x21}), "slave 1, written 0x401B, count 33"},
        {WithCrc({0x01, 0x90, 0x02}),
         "slave 1, exception 2 (illegal data address) to function 0x10"},
        {WithCrc({0x01, 0x84, 0x06}), "slave 1, exception 6 (device busy) to function 0x04"},
        {WithCrc({0x01, 0x84, 0x0B}), "slave 1, exception 11 (unknown) to function 0x04"},
        {badCrc, "slave 1, written 0x401B, count 33, CRC wrong"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeModbusReply(c.frame), c.text);
}

TEST(ModbusFrameText, ReplyLengthFromTheFirstBytes) {
    EXPECT_EQ(ModbusReplyLength(Bytes{}), std::nullopt);
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01}), std::nullopt);
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01, 0x04}), std::nullopt);  // byte count still to come
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01, 0x04, 16}), 21u);
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01, 0x03, 4}), 9u);
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01, 0x10}), 8u);
    EXPECT_EQ(ModbusReplyLength(Bytes{0x01, 0x90}), 5u);
}

}  // namespace
