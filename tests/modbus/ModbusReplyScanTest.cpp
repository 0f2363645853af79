#include "modbus/ModbusReplyScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include <string>
#include <vector>

#include "ModbusFrames.h"
#include "modbus/ModbusCrc16.h"
#include "modbus/ModbusReplyEnd.h"
#include "modbus/ModbusRequest.h"
#include "modbus/ModbusResult.h"

using namespace velmora::modbus;
using velmora::test::Bytes;
using velmora::test::WithCrc;
using velmora::test::operator+;

namespace {

Bytes BadCrc(Bytes frame) {
    frame.back() ^= 0xFF;
    return frame;
}

Bytes Cut(Bytes frame, std::size_t drop) {
    frame.resize(frame.size() - drop);
    return frame;
}

ModbusRequestBuffer Identification() {
    ModbusRequestBuffer r;
    BuildReadRequest(r, 1, kReadInputRegisters, 0x8000, 4);
    return r;
}

ModbusRequestBuffer SwitchWrite() {
    ModbusRequestBuffer r;
    const std::uint8_t value[] = {0, 1};
    BuildWriteRequest(r, 1, 0x0141, value, 2);
    return r;
}

const Bytes kIdentData{0x00, 0x01, 0x03, 0xCA, 0x00, 0x00, 0x12, 0x34};
const Bytes kIdentReply = WithCrc(Bytes{0x01, 0x04, 0x08} + kIdentData);
const Bytes kSwitchReply = WithCrc({0x01, 0x10, 0x01, 0x41, 0x00, 0x01});

struct ScanCase {
    std::string name;
    ModbusRequestBuffer request;
    Bytes chunk;
    int code;
    bool dataAccepted = false;  // receivedLength 8 and kIdentData copied
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ScanCase> Cases() {
    const ModbusRequestBuffer id = Identification();
    const ModbusRequestBuffer sw = SwitchWrite();
    return {
        {"ShortChunk", id, {0x01, 0x04, 0x08, 0x00}, 21},
        {"EmptyChunk", id, {}, 21},
        {"ReadReply", id, kIdentReply, 0, true},
        {"NoiseBeforeReply", id, Bytes{0x00, 0xFF, 0x01, 0x7E} + kIdentReply, 0, true},
        {"WrongByteCountAccepted", id, WithCrc(Bytes{0x01, 0x04, 0x42} + kIdentData), 0, true},
        {"ReadReplyCutShort", id, Cut(kIdentReply, 1), 21},
        {"ReadReplyBadCrcThenGood", id, BadCrc(kIdentReply) + kIdentReply, 0, true},
        {"ForeignSlaveSkipped", id, WithCrc(Bytes{0x02, 0x04, 0x08} + kIdentData), 21},
        {"ForeignSlaveThenOwnReply", id,
         WithCrc(Bytes{0x02, 0x04, 0x08} + kIdentData) + kIdentReply, 0, true},
        {"ForeignFunctionSkipped", id, WithCrc(Bytes{0x01, 0x03, 0x08} + kIdentData), 21},
        {"ExceptionReply", id, WithCrc({0x01, 0x84, 0x02}), 2},
        {"ExceptionBadCrcSkipped", id, BadCrc(WithCrc({0x01, 0x84, 0x02})), 21},
        {"ExceptionBadCrcThenReply", id, BadCrc(WithCrc({0x01, 0x84, 0x02})) + kIdentReply, 0,
         true},
        // A refusal whatever its code: 0 must not read as an accepted reply.
        {"ExceptionCodeZeroRefuses", id, WithCrc({0x01, 0x84, 0x00}), kModbusExceptionCodeZero},
        {"WriteExceptionCodeZeroRefuses", sw, WithCrc({0x01, 0x90, 0x00}),
         kModbusExceptionCodeZero},
        {"ExceptionCode21LooksLike21", id, WithCrc({0x01, 0x84, 21}), 21},
        {"ExceptionOfOtherFunctionSkipped", id, WithCrc({0x01, 0x83, 0x02}), 21},
        {"WriteEcho", sw, kSwitchReply, 0},
        {"WriteEchoAfterNoise", sw, Bytes{0x01, 0x01} + kSwitchReply, 0},
        {"WriteEchoOfOtherRegister", sw, WithCrc({0x01, 0x10, 0x01, 0x42, 0x00, 0x01}), 21},
        {"WriteEchoCutShort", sw, Cut(kSwitchReply, 2), 21},
        {"WriteException", sw, WithCrc({0x01, 0x90, 0x02}), 2},
        // The exception decides the chunk, so the reply behind it is never seen.
        {"ExceptionCode21BeforeAReply", id, WithCrc({0x01, 0x84, 21}) + kIdentReply, 21},
        {"ReplyThenTrailingBytes", sw, kSwitchReply + Bytes{0x01, 0x10, 0x00}, 0},
    };
}

class ModbusReplyScan : public ::testing::TestWithParam<ScanCase> {};

}  // namespace

TEST_P(ModbusReplyScan, JudgesTheChunk) {
    const ScanCase& c = GetParam();
    ModbusReplyData data{};
    data.fill(0xEE);
    std::uint8_t receivedLength = 0x77;
    const int code =
        ScanReply(c.chunk.data(), c.chunk.size(), c.request.data(), data, receivedLength);
    EXPECT_EQ(code, c.code);
    if (c.dataAccepted) {
        EXPECT_EQ(receivedLength, 8);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 8), kIdentData);
    } else {
        EXPECT_EQ(receivedLength, 0x77) << "untouched unless a read reply is accepted";
        EXPECT_EQ(data[0], 0xEE);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModbusReplyScan, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ModbusReplyScanLimits, ReadReplyLongerThanTheDataAreaIsNeverAccepted) {
    // 125 registers: a frame of 255 bytes whose 250 data bytes do not fit.
    ModbusRequestBuffer request;
    BuildReadRequest(request, 1, kReadHoldingRegisters, 0, 125);
    const Bytes reply = WithCrc(Bytes{0x01, 0x03, 250} + Bytes(250, 0x11));
    ModbusReplyData data{};
    std::uint8_t receivedLength = 0;
    EXPECT_EQ(ScanReply(reply.data(), reply.size(), request.data(), data, receivedLength), 21);
    EXPECT_EQ(receivedLength, 0);
}

namespace {

int Scan(const Bytes& chunk, std::size_t count, const ModbusRequestBuffer& request) {
    ModbusReplyData data{};
    std::uint8_t receivedLength = 0;
    return ScanReply(chunk.data(), count, request.data(), data, receivedLength);
}

// Feeds the chunk to the reply end in pieces of the given sizes (the last
// piece takes what is left) and returns the byte count at which it first
// said complete, or nothing.
std::optional<std::size_t> CompleteAt(const ScanCase& c, const std::vector<std::size_t>& pieces) {
    ModbusReplyEnd end;
    end.Expect(c.request.data(), 8);
    std::size_t count = 0;
    for (std::size_t i = 0; count < c.chunk.size(); ++i) {
        count = i < pieces.size() ? std::min(c.chunk.size(), count + pieces[i]) : c.chunk.size();
        if (end.Complete(c.chunk.data(), count)) return count;
    }
    return std::nullopt;
}

}  // namespace

// The length rule ends a chunk exactly where the scan of the bytes so far
// reaches a verdict that ends the transaction; the chunk cut there gets the
// verdict the whole chunk gets, and nothing that decides nothing ends early.
TEST_P(ModbusReplyScan, LengthRuleEndsTheChunkWhereTheVerdictIsSettled) {
    const ScanCase& c = GetParam();
    std::optional<std::size_t> first;
    for (std::size_t n = 1; n <= c.chunk.size(); ++n) {
        if (EndsTransaction(Scan(c.chunk, n, c.request))) {
            first = n;
            break;
        }
    }
    // Byte by byte, in one piece, and in random pieces.
    EXPECT_EQ(CompleteAt(c, std::vector<std::size_t>(c.chunk.size(), 1)), first);
    EXPECT_EQ(CompleteAt(c, {}), EndsTransaction(c.code) ? std::optional(c.chunk.size()) : first);
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::size_t> pieces;
        for (std::size_t i = 0; i < c.chunk.size(); ++i)
            pieces.push_back(1 + random() % 6);
        const auto at = CompleteAt(c, pieces);
        EXPECT_EQ(at.has_value(), first.has_value());
        if (at) {
            EXPECT_EQ(Scan(c.chunk, *at, c.request), c.code) << "cut at " << *at;
        }
    }
    EXPECT_EQ(first.has_value(), EndsTransaction(c.code));
}

TEST(ModbusReplyEndState, ExpectsNothingUntilToldAndStartsAgainWithEachChunk) {
    const ModbusRequestBuffer sw = SwitchWrite();
    ModbusReplyEnd end;
    EXPECT_FALSE(end.Complete(kSwitchReply.data(), kSwitchReply.size()));
    end.Expect(sw.data(), 5);  // too short to be a request
    EXPECT_FALSE(end.Complete(kSwitchReply.data(), kSwitchReply.size()));

    end.Expect(sw.data(), 11);
    const Bytes noise{0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_FALSE(end.Complete(noise.data(), noise.size()));
    end.Restart();  // the noise was a chunk of its own; the reply comes alone
    EXPECT_TRUE(end.Complete(kSwitchReply.data(), kSwitchReply.size()));
    end.Forget();
    EXPECT_FALSE(end.Complete(kSwitchReply.data(), kSwitchReply.size()));
}
