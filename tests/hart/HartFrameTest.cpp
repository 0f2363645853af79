// Request frames: the bytes on the line for command 0 and command 199.
#include "hart/HartFrame.h"

#include <gtest/gtest.h>

#include <numeric>

#include "ReplyFrames.h"
#include "hart/CMyHartComm.h"

using namespace velmora::hart;
using velmora::test::Bytes;

TEST(HartRequestFrame, CommandZeroToPollingAddressZero) {
    CMyHartComm comm;
    // PrepareRequest chooses the command and with it the frame kind, so it has to come before
    // BuildRequest. No port is needed to build a frame.
    ASSERT_TRUE(comm.PrepareRequest(0));
    EXPECT_EQ(comm.BuildRequest(),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x02}));
}

TEST(HartRequestFrame, LongFrameClearsMasterAndBurstBitsAndChecksFromTheDelimiter) {
    const UniqueAddress address{0xE6, 0x0B, 0x12, 0x34, 0x56};
    const Bytes data{0x01, 0x44, 0x00, 0x01};
    const Bytes frame = BuildRequestFrame(5, true, 0, address, 199, data);
    const Bytes expectedHead{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x82, 0x26, 0x0B, 0x12,
                             0x34, 0x56, 199,  4,    0x01, 0x44, 0x00, 0x01};
    // 5 preambles, delimiter, 5 address bytes, command, byte count, 4 data bytes and check byte
    // make 18.
    ASSERT_EQ(frame.size(), 18u);
    EXPECT_EQ(Bytes(frame.begin(), frame.end() - 1), expectedHead);
    std::uint8_t check = 0;
    // Starts at index 5, the delimiter, so the preambles stay out, and stops before the check byte
    // itself. For this frame the result is 0x58.
    for (std::size_t i = 5; i + 1 < frame.size(); ++i)
        check ^= frame[i];
    EXPECT_EQ(frame.back(), check);
}

TEST(HartRequestFrame, LogoBlockRequestIs82Bytes) {
    Bytes data{0x04, 0x17, 0x02, 0xC0};
    data.resize(68);
    // Four leading bytes and 64 counting from 0 to 63 make 68 bytes of data, so a shifted or lost
    // byte shows in the comparison. The frame is then 5 + 1 + 5 + 1 + 1 + 68 + 1 = 82 bytes.
    std::iota(data.begin() + 4, data.end(), 0);
    const Bytes frame = BuildRequestFrame(5, true, 0, {0x26, 0x0B, 0x12, 0x34, 0x56}, 199, data);
    ASSERT_EQ(frame.size(), 82u);
    EXPECT_EQ(frame[12], 68);
    EXPECT_EQ(Bytes(frame.begin() + 13, frame.end() - 1), data);
}

TEST(HartRequestFrame, RequestDataLongerThanAFrameCarriesIsRefused) {
    CMyHartComm comm;
    EXPECT_TRUE(comm.SetRequestData(Bytes(kMaxRequestData, 0x11)));
    EXPECT_FALSE(comm.SetRequestData(Bytes(kMaxRequestData + 1, 0x22)));
    // The refused data leaves the earlier data in place, which the different fill values make
    // visible.
    EXPECT_EQ(comm.RequestData(), Bytes(kMaxRequestData, 0x11));
}
