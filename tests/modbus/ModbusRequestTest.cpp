/*
 * Checks the byte layout of the read and write requests, their returned lengths and their CRC.
 * Each builder lays the frame into a fixed buffer supplied by the caller and returns how many
 * bytes to send, or 0 when the write data exceeds the limit. The tests compare short frames whole
 * and sample the long ones.
 */
#include "modbus/ModbusRequest.h"

#include <gtest/gtest.h>

#include <vector>

#include "modbus/ModbusCrc16.h"

using namespace velmora::modbus;

namespace {

std::vector<std::uint8_t> Bytes(const ModbusRequestBuffer& buffer, std::size_t length) {
    return {buffer.begin(), buffer.begin() + length};
}

}  // namespace

TEST(ModbusRequest, ReadRequestIsAddressFunctionStartCountAndCrc) {
    ModbusRequestBuffer buffer;
    // Filled with a value other than 0, so that the check of buffer[8] can show the clearing.
    buffer.fill(0xEE);
    ASSERT_EQ(BuildReadRequest(buffer, 0x01, kReadInputRegisters, 0x8000, 4), 8u);
    EXPECT_EQ(Bytes(buffer, 8),
              (std::vector<std::uint8_t>{0x01, 0x04, 0x80, 0x00, 0x00, 0x04, 0xD8, 0x09}));
    EXPECT_EQ(buffer[8], 0) << "the buffer is cleared before a request is laid down";
}

TEST(ModbusRequest, WriteRequestCarriesByteCountDataAndCrc) {
    ModbusRequestBuffer buffer;
    const std::uint8_t value[] = {0x00, 0x01};
    // 7 bytes in front of the data, 2 of data and 2 of CRC make 11.
    ASSERT_EQ(BuildWriteRequest(buffer, 0x01, 0x105B, value, 2), 11u);
    EXPECT_EQ(Bytes(buffer, 11), (std::vector<std::uint8_t>{0x01, 0x10, 0x10, 0x5B, 0x00, 0x01,
                                                            0x02, 0x00, 0x01, 0x7B, 0x7A}));

    // A logo block: the offset register and 64 bytes, 33 registers, 75 bytes.
    std::vector<std::uint8_t> block(66);
    block[0] = 0x02;
    block[1] = 0xC0;
    for (int i = 0; i < 64; ++i)
        block[2 + i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(BuildWriteRequest(buffer, 0x07, 0x0416, block.data(), block.size()), 75u);
    EXPECT_EQ(Bytes(buffer, 7), (std::vector<std::uint8_t>{0x07, 0x10, 0x04, 0x16, 0x00, 33, 66}));
    EXPECT_EQ(Bytes(buffer, 75).at(8), 0xC0);
    // Data starts at index 7, so this is the last of the 66 data bytes, block[65], set to 63
    // above.
    EXPECT_EQ(buffer[7 + 65], 63);
    EXPECT_TRUE(CheckCrc(buffer.data(), 75));
}

TEST(ModbusRequest, WriteRequestBoundedByTheBuffer) {
    ModbusRequestBuffer buffer;
    std::vector<std::uint8_t> data(kModbusMaxWriteBytes + 1, 0x55);
    EXPECT_EQ(BuildWriteRequest(buffer, 1, 0, data.data(), kModbusMaxWriteBytes + 1), 0u);
    // 237 bytes: 118 registers, the CRC covering the first 243 bytes.
    EXPECT_EQ(BuildWriteRequest(buffer, 1, 0, data.data(), kModbusMaxWriteBytes), 245u);
    // Halving 237 rounds down to 118 registers, or 236 data bytes; 7 in front and 2 of CRC make
    // 245.
    EXPECT_TRUE(CheckCrc(buffer.data(), 245));
}
