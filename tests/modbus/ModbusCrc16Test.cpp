/*
 * Checks the Modbus CRC in two ways: against known request frames, and against a slow bit-by-bit
 * calculation written out here. The known frames fix the byte order on the line, and the
 * comparison covers the lookup table. CheckCrc is tried on intact, damaged and too short frames.
 */
#include "modbus/ModbusCrc16.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::modbus;

namespace {

struct CrcCase {
    std::vector<std::uint8_t> frame;
    std::uint8_t first;
    std::uint8_t second;
};

// Requests the tool sends: presence probe, identification, display switch.
const CrcCase kCases[] = {
    {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x84, 0x0A},
    {{0x01, 0x04, 0x80, 0x00, 0x00, 0x04}, 0xD8, 0x09},
    {{0x01, 0x10, 0x10, 0x5B, 0x00, 0x01, 0x02, 0x00, 0x01}, 0x7B, 0x7A},
};

// The CRC bit by bit, to check every table entry against.
std::uint16_t BitwiseCrc(const std::vector<std::uint8_t>& bytes) {
    // Starts at FFFF and works from the low bit up. For a first byte of 01 the register becomes
    // FFFE; the low bit is 0, so it shifts to 7FFF; now the low bit is 1, so it shifts to 3FFF and
    // the XOR gives 9FFE.
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

}  // namespace

TEST(ModbusCrc16, KnownRequestsCarryTheirCrcLowByteFirst) {
    for (const CrcCase& c : kCases) {
        const auto crc = ModbusCrc16(c.frame.data(), c.frame.size());
        EXPECT_EQ(crc[0], c.first);
        EXPECT_EQ(crc[1], c.second);
        std::vector<std::uint8_t> withCrc = c.frame;
        withCrc.push_back(c.first);
        withCrc.push_back(c.second);
        EXPECT_TRUE(CheckCrc(withCrc.data(), withCrc.size()));
        // One flipped bit is enough, as a CRC detects every single-bit error.
        withCrc[2] ^= 0x01;
        EXPECT_FALSE(CheckCrc(withCrc.data(), withCrc.size()));
    }
}

TEST(ModbusCrc16, EveryTableEntryAgreesWithTheBitwiseAlgorithm) {
    for (int a = 0; a < 256; ++a) {
        // From the start value FFFF, the first byte a selects table entry FF ^ a, so 256 values of
        // a reach 256 different entries. The second byte carries that result through another step.
        const std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(a), 0x5A};
        const std::uint16_t expected = BitwiseCrc(bytes);
        const auto crc = ModbusCrc16(bytes.data(), bytes.size());
        ASSERT_EQ(crc[0], expected & 0xFF) << a;
        ASSERT_EQ(crc[1], expected >> 8) << a;
    }
}

TEST(ModbusCrc16, CheckCrcRefusesFramesOfTwoBytesOrLess) {
    // The CRC of nothing is FF FF: a frame of just those bytes is still refused.
    const std::uint8_t ff[] = {0xFF, 0xFF};
    EXPECT_FALSE(CheckCrc(ff, 2));
    EXPECT_FALSE(CheckCrc(ff, 1));
    EXPECT_FALSE(CheckCrc(ff, 0));
}
