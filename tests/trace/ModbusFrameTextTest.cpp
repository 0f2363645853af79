/*
 * Checks the texts for single MODBUS requests and replies, and for raw chunks that are matched
 * against the request they answer. Frames are written out without their CRC and closed by WithCrc;
 * a frame that must fail its CRC is altered afterwards. DescribeModbusChunk also reports whether
 * the chunk holds a reply that is taken, so its cases compare both the text and that flag.
 */
#include "trace/ModbusFrameText.h"

#include <gtest/gtest.h>

#include "ModbusFrames.h"

namespace {

using velmora::test::Bytes;
using velmora::test::WithCrc;
using velmora::test::operator+;
using velmora::trace::DescribeModbusChunk;
using velmora::trace::DescribeModbusReply;
using velmora::trace::DescribeModbusRequest;

// A logo block request as the tool sends it: offset, then 64 bytes.
Bytes BlockRequest(std::uint16_t reg, std::uint16_t offset) {
    // 33 registers are 66 bytes, the two offset bytes plus 64 of block. The frame is 7 header
    // bytes + 66 + 2 of CRC = 75 bytes long.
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
    // Cutting after the CRC was added breaks two things at once: the byte count still says 66, and
    // the last two bytes left are filler instead of a CRC. The text must name both.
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
    // Three header bytes are already there, so the resize adds exactly the 16 data bytes that the
    // third byte announces.
    readReply.resize(3 + 16, 0x11);
    readReply = WithCrc(readReply);
    Bytes badCrc = WithCrc({0x01, 0x10, 0x40, 0x1B, 0x00, 0x21});
    // Six bytes come before the CRC, so index 6 is its first byte and the decoded fields stay
    // intact.
    badCrc[6] ^= 0xFF;
    // An exception reply carries the function code with 0x80 added, so 0x90 is told as function
    // 0x10 and 0x84 as 0x04. A code without a known name, such as 11, still gets its number.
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

// Each chunk as the tool reads it against its request: the reply it takes
// behind noise, a reply still coming in, and why a frame is not taken.
TEST(ModbusFrameText, ChunksAreReadAsTheToolReadsThem) {
    // Four registers are asked for, so the matching reply has 3 + 8 + 2 = 13 bytes, the total
    // named in the texts about a partial reply.
    const Bytes identify = WithCrc({0x01, 0x04, 0x80, 0x00, 0x00, 0x04});
    const Bytes reply = WithCrc({0x01, 0x04, 0x08, 0x00, 0x01, 0x03, 0xCA, 0, 0, 0, 0});
    Bytes badCrc = reply;
    badCrc[12] ^= 0x40;  // the CRC's high byte
    Bytes otherSlave = reply;
    otherSlave[0] = 0x02;
    // The old CRC is dropped and a new one computed over the changed address, so the slave number
    // is the only reason left to refuse the frame.
    otherSlave = WithCrc(Bytes(otherSlave.begin(), otherSlave.end() - 2));
    const Bytes noise{0x2A, 0x84};  // read from its first byte: an exception reply
    // Writes one register, 0x0141. The reply has to repeat both address and count, so one that
    // names 0x0142 is refused even with a good CRC.
    const Bytes switchOn = WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01, 0x02, 0x00, 0x01});
    struct ChunkCase {
        // Refers to identify or switchOn, which both outlive the table.
        const Bytes& request;
        Bytes chunk;
        std::string text;
        bool taken;
    };
    // A partial reply gets a total only once its third byte, the data count, is in: 7 bytes give
    // "7 of 13", while 2 bytes give just their number. Noise is counted apart, so the 7 stays 7
    // behind two stray bytes.
    const ChunkCase cases[] = {
        {identify, reply, "MODBUS slave 1, 8 data bytes", true},
        {identify, noise + reply, "MODBUS slave 1, 8 data bytes, after 2 bytes of noise", true},
        {identify, reply + Bytes{0x00, 0x00}, "MODBUS slave 1, 8 data bytes; 2 bytes more", true},
        {identify, WithCrc({0x01, 0x84, 0x02}),
         "MODBUS slave 1, exception 2 (illegal data address) to function 0x04", true},
        {identify, Bytes(reply.begin(), reply.begin() + 7), "part of a reply, 7 of 13 bytes",
         false},
        {identify, noise + Bytes(reply.begin(), reply.begin() + 7),
         "part of a reply, 7 of 13 bytes, after 2 bytes of noise", false},
        {identify, {0x01, 0x04}, "part of a reply, 2 bytes", false},
        {identify, {0x01}, "part of a reply, 1 byte", false},
        {identify, badCrc, "not taken: slave 1, 8 data bytes, CRC wrong", false},
        {identify, otherSlave, "not taken: slave 2, 8 data bytes, not the addressed slave 1",
         false},
        {switchOn, WithCrc({0x01, 0x10, 0x01, 0x42, 0x00, 0x01}),
         "not taken: slave 1, written 0x0142, count 1, not the request's 0x0141, count 1", false},
        {switchOn, WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01}),
         "MODBUS slave 1, written 0x0141, count 1", true},
        {identify, {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00}, "no reply so far in 7 bytes", false},
    };
    for (const ChunkCase& c : cases) {
        const velmora::trace::ChunkText text = DescribeModbusChunk(c.request, c.chunk);
        EXPECT_EQ(text.text, c.text);
        // The text is streamed in because the flag alone would not tell which case failed.
        EXPECT_EQ(text.taken, c.taken) << c.text;
    }
}

}  // namespace
