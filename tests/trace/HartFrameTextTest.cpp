/*
 * Checks the one-line text that DescribeHartFrame gives for a HART frame, and the total length
 * that HartFrameLength reads from the start of one. Requests are put together byte by byte in
 * Request, replies come from the shared Frame helper, and both get their preambles in front before
 * the call. The flag passed to DescribeHartFrame is false for requests and true for replies, where
 * the first two counted bytes are told as response code and device status.
 */
#include "trace/HartFrameText.h"

#include <gtest/gtest.h>

#include "../hart/ReplyFrames.h"

namespace {

using velmora::test::Bytes;
using velmora::test::Concat;
using velmora::test::Frame;
using velmora::test::Preambles;
using velmora::trace::DescribeHartFrame;
using velmora::trace::HartFrameLength;

const Bytes kUnique{0xA6, 0x4E, 0x12, 0x34, 0x56};

// A request as the master sends it, spelled out (check byte over delimiter ..
// last data byte).
Bytes Request(std::uint8_t delimiter, const Bytes& address, std::uint8_t command,
              const Bytes& data) {
    Bytes f{delimiter};
    f.insert(f.end(), address.begin(), address.end());
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    std::uint8_t check = 0;
    // The XOR runs before the check byte is appended and before the preambles are put in front, so
    // neither enters it: 02 00 00 00 gives 0x02.
    for (std::uint8_t b : f)
        check ^= b;
    f.push_back(check);
    return Concat({Preambles(5), f});
}

TEST(HartFrameText, Requests) {
    EXPECT_EQ(DescribeHartFrame(Request(0x02, {0x00}, 0, {}), false),
              "5 preambles, STX 0x02, polling address 0, command 0, byte count 0");
    // 68 bytes are two leading bytes, a two-byte offset with the high byte first, and 64 more.
    // With 0x02 0xC0 in bytes 2 and 3 the offset is 2 * 256 + 192 = 704.
    Bytes block(68, 0x00);
    block[0] = 0x04;
    block[1] = 0x17;
    EXPECT_EQ(DescribeHartFrame(Request(0x82, kUnique, 199, block), false),
              "5 preambles, STX 0x82, unique address A6 4E 12 34 56, command 199, byte count 68, "
              "block offset 0");
    block[2] = 0x02;
    block[3] = 0xC0;
    EXPECT_EQ(DescribeHartFrame(Request(0x82, kUnique, 199, block), false),
              "5 preambles, STX 0x82, unique address A6 4E 12 34 56, command 199, byte count 68, "
              "block offset 704");
    EXPECT_EQ(DescribeHartFrame(Request(0x82, kUnique, 199, {0x01, 0x44, 0x00, 0x01}), false),
              "5 preambles, STX 0x82, unique address A6 4E 12 34 56, command 199, byte count 4");
    Bytes bad = Request(0x02, {0x00}, 0, {});
    bad.back() ^= 0x01;
    EXPECT_EQ(
        DescribeHartFrame(bad, false),
        "5 preambles, STX 0x02, polling address 0, command 0, byte count 0, check byte wrong");
}

TEST(HartFrameText, RepliesCarryTheStatusAndTheToolsWarning) {
    struct Case {
        Bytes frame;
        std::string text;
    };
    // The byte count is two above the data given to Frame, because the status bytes are counted:
    // {0x04, 0x17} gives 4. Address byte 0x80 is told as polling address 0, so its top bit stays
    // out of the number.
    const Case cases[] = {
        {Concat({Preambles(5), Frame(0x86, kUnique, 199, 0, 0x00, {0x04, 0x17})}),
         "5 preambles, ACK 0x86, unique address A6 4E 12 34 56, command 199, byte count 4, "
         "response code 0, device status 0x00"},
        {Concat({Preambles(5), Frame(0x86, kUnique, 199, 0, 0x00, {0x04, 0x17, 0x01, 0x00})}),
         "5 preambles, ACK 0x86, unique address A6 4E 12 34 56, command 199, byte count 6, "
         "block offset 256, response code 0, device status 0x00"},
        {Concat({Preambles(3), Frame(0x86, kUnique, 199, 7, 0x00, {})}),
         "3 preambles, ACK 0x86, unique address A6 4E 12 34 56, command 199, byte count 2, "
         "response code 7, device status 0x00 \"警告 -- 在写保护模式下!\""},
        {Concat({Preambles(2), Frame(0x06, {0x80}, 0, 64, 0x00, {})}),
         "2 preambles, ACK 0x06, polling address 0, command 0, byte count 2, "
         "response code 64, device status 0x00 \"警告 -- 无效选择!\""},
        {Concat({Preambles(5), Frame(0x06, {0x80}, 0, 0, 0x00, {254, 1}, true)}),
         "5 preambles, ACK 0x06, polling address 0, command 0, byte count 4, "
         "response code 0, device status 0x00, check byte wrong"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeHartFrame(c.frame, true), c.text);
}

TEST(HartFrameText, LengthAndCutFrames) {
    const Bytes reply = Concat({Preambles(5), Frame(0x86, kUnique, 199, 0, 0x00, {0x04, 0x17})});
    EXPECT_EQ(HartFrameLength(reply), reply.size());
    // 13 bytes are 5 preambles, delimiter, 5 address bytes, command and byte count. The count of 4
    // then gives the whole length, 13 + 4 + 1 check byte = 18. With 12 bytes the count itself is
    // missing.
    EXPECT_EQ(HartFrameLength(Bytes(reply.begin(), reply.begin() + 13)), reply.size());
    EXPECT_EQ(HartFrameLength(Bytes(reply.begin(), reply.begin() + 12)), std::nullopt);
    EXPECT_EQ(HartFrameLength(Preambles(7)), std::nullopt);
    // Only one of the four counted bytes is there, so the header is told but no response code.
    EXPECT_EQ(DescribeHartFrame(Bytes(reply.begin(), reply.begin() + 14), true),
              "5 preambles, ACK 0x86, unique address A6 4E 12 34 56, command 199, byte count 4, "
              "cut short");
    EXPECT_EQ(DescribeHartFrame(Preambles(3), true), "no HART frame");
}

}  // namespace
