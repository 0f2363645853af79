// The simulated HART board without a line: request bytes in, reply bytes out,
// spelled out by HART's frame rules.
#include "sim/HartBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::sim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// HART's check byte is the XOR from the delimiter on; from skips what stands before it. For
// kCommandZero, from index 5: 02 ^ 00 ^ 00 ^ 00 = 02.
std::uint8_t Xor(const Bytes& bytes, std::size_t from) {
    std::uint8_t x = 0;
    for (std::size_t i = from; i < bytes.size(); ++i)
        x ^= bytes[i];
    return x;
}

// A master request: 5 preambles, delimiter, address, command, byte count,
// data, check byte.
Bytes Request(const Bytes& address, std::uint8_t command, const Bytes& data) {
    // The address length picks the frame form: five bytes give the long delimiter 0x82, otherwise
    // the short 0x02. The check byte has to be computed last, over all that follows the five
    // preambles. Request({0x01}, 0, {}) ends in 02 01 00 00 03, since 02 ^ 01 = 03.
    Bytes f(5, 0xFF);
    f.push_back(address.size() == 5 ? 0x82 : 0x02);
    f.insert(f.end(), address.begin(), address.end());
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(Xor(f, 5));
    return f;
}

const Bytes kCommandZero{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x02};

// A reply taken apart: where its frame starts and what it says.
struct Reply {
    // The defaults are what a frame too short to read leaves behind, apart from the preamble
    // count, so checkOk stays false for it.
    std::size_t preambles = 0;
    std::uint8_t delimiter = 0;
    Bytes address;
    std::uint8_t command = 0;
    std::uint8_t responseCode = 0;
    std::uint8_t deviceStatus = 0;
    Bytes data;
    bool checkOk = false;
};

// Bytes before the first 0xFF are passed over as noise, then the run of 0xFF is counted, and the
// rest is read in frame order. An empty frame, as a silent board gives, comes back with the
// defaults.
Reply Parse(const Bytes& frame) {
    Reply r;
    std::size_t at = 0;
    while (at < frame.size() && frame[at] != 0xFF)
        ++at;  // noise
    while (at < frame.size() && frame[at] == 0xFF) {
        ++r.preambles;
        ++at;
    }
    // Remembers the delimiter's place, because the check byte covers the frame from there and not
    // the preambles.
    const std::size_t start = at;
    // Six bytes are the least for a short frame up to its status: delimiter, address, command,
    // byte count, response code and device status.
    if (frame.size() < at + 6) return r;
    r.delimiter = frame[at++];
    const std::size_t addressLength = (r.delimiter & 0x80) ? 5 : 1;
    r.address.assign(frame.begin() + at, frame.begin() + at + addressLength);
    at += addressLength;
    r.command = frame[at++];
    // The byte count includes the response code and the device status. A switch reply with four
    // data bytes carries a count of 6, so the data runs from at + 2 to at + 6.
    const std::size_t count = frame[at++];
    r.responseCode = frame[at];
    r.deviceStatus = frame[at + 1];
    r.data.assign(frame.begin() + at + 2, frame.begin() + at + count);
    at += count;
    // The check byte must also be the last byte of the frame: anything after it makes checkOk
    // false. The length is compared first, so frame[at] is read only when it exists.
    r.checkOk =
        at + 1 == frame.size() && frame[at] == Xor(Bytes(frame.begin(), frame.end() - 1), start);
    return r;
}

// Expects one entry for one request. A silent board still gives an entry, but an empty one, so
// callers test the returned bytes with empty(); a missing entry fails the test and also gives
// empty bytes.
Bytes One(HartBoard& board, const Bytes& request) {
    const auto replies = board.Receive(request.data(), request.size());
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? Bytes{} : replies[0];
}

std::string Do(HartBoard& board, const std::string& command) {
    std::string reply;
    EXPECT_TRUE(board.Command(command, reply)) << command << ": " << reply;
    return reply;
}

Bytes SwitchData(std::uint8_t value) {
    return {0x01, 0x44, 0x00, value};
}

// Register 04 17, then the offset high byte first, then 64 bytes that repeat the low byte of their
// own position. Block 5 starts at 320, so it sends 01 40 and data from 0x40 to 0x7F.
Bytes BlockData(int block) {
    Bytes d{0x04, 0x17, static_cast<std::uint8_t>(block * 64 >> 8),
            static_cast<std::uint8_t>(block * 64 & 0xFF)};
    for (int i = 0; i < 64; ++i)
        d.push_back(static_cast<std::uint8_t>(block * 64 + i));
    return d;
}

Bytes Addr(const std::array<std::uint8_t, 5>& a) {
    return Bytes(a.begin(), a.end());
}

}  // namespace

TEST(HartBoard, AnswersCommandZeroWithTheIdentityOfEachRevision) {
    struct Case {
        const char* revision;
        std::size_t dataBytes;
    };
    // The sizes leave out the two status bytes, which Parse has already taken off: each later
    // revision adds five bytes to the identity.
    for (const Case c : {Case{"5", 12}, Case{"6", 17}, Case{"7", 22}}) {
        HartBoard board;
        int identified = 0;
        board.onEvent = [&](const BoardEvent& e) {
            // The comparison adds 1 for an Identified event and 0 for another kind, so the final
            // count shows that one command 0 raises one event.
            identified += e.kind == BoardEvent::Kind::Identified;
        };
        Do(board, std::string("revision ") + c.revision);
        Do(board, "device-id 12AB34");
        const Reply r = Parse(One(board, kCommandZero));
        EXPECT_EQ(r.preambles, 5u);
        EXPECT_EQ(r.delimiter, 0x06);
        EXPECT_EQ(r.address, Bytes{0x00});
        EXPECT_EQ(r.command, 0);
        EXPECT_EQ(r.responseCode, 0);
        EXPECT_TRUE(r.checkOk);
        ASSERT_EQ(r.data.size(), c.dataBytes) << "revision " << c.revision;
        EXPECT_EQ(r.data[0], 254);
        // Turns the digit into its number, '7' - '0' = 7; this works because each revision is a
        // single character.
        EXPECT_EQ(r.data[4], c.revision[0] - '0');
        EXPECT_EQ(r.data[9], 0x12);
        EXPECT_EQ(r.data[10], 0xAB);
        EXPECT_EQ(r.data[11], 0x34);
        // The unique address: d[1] without its top bits, d[2], the device ID.
        EXPECT_EQ(Addr(board.UniqueAddress()), (Bytes{static_cast<std::uint8_t>(r.data[1] & 0x3F),
                                                      r.data[2], 0x12, 0xAB, 0x34}));
        EXPECT_EQ(identified, 1);
    }
}

TEST(HartBoard, ZeroAddressIdentity) {
    HartBoard board;
    // Clears the two address bytes and the device ID, while the revision keeps its default of 5.
    Do(board, "zero-address");
    const Reply r = Parse(One(board, kCommandZero));
    EXPECT_EQ(r.data[1], 0);
    EXPECT_EQ(r.data[2], 0);
    EXPECT_EQ(Bytes(r.data.begin() + 9, r.data.begin() + 12), (Bytes{0, 0, 0}));
    EXPECT_EQ(r.data[4], 5);
}

TEST(HartBoard, AnswersOnlyItsOwnAddressAndGoodFrames) {
    HartBoard board;
    const Bytes mine = Addr(board.UniqueAddress());
    Bytes other = mine;
    // One bit in the last byte is enough to make it another device's address.
    other[4] ^= 1;
    Bytes badCheck = kCommandZero;
    badCheck.back() ^= 0xFF;
    // In turn: a short address other than 0, a long address one bit off, a wrong check byte (0x02
    // becomes 0xFD), and a good frame behind a single preamble. The board must stay quiet for
    // each.
    for (const Bytes& request : {Request({0x01}, 0, {}), Request(other, 199, SwitchData(1)),
                                 badCheck, Bytes{0xFF, 0x02, 0x00, 0x00, 0x00, 0x02}}) {
        const auto replies = board.Receive(request.data(), request.size());
        // Silence may show as no entry or as an empty one, so both are accepted; One would insist
        // on an entry.
        EXPECT_TRUE(replies.empty() || replies[0].empty());
    }
    // The master bit and the burst bit of the first address byte do not
    // matter; the reply carries the master bit back.
    Bytes withMasterBit = mine;
    withMasterBit[0] |= 0x80;
    // Delimiter 0x86 is the reply form 0x06 with the long-address bit 0x80 set.
    const Reply r = Parse(One(board, Request(withMasterBit, 199, SwitchData(0))));
    EXPECT_EQ(r.delimiter, 0x86);
    EXPECT_EQ(r.address, withMasterBit);
    EXPECT_EQ(r.responseCode, 0);
    EXPECT_TRUE(r.checkOk);
}

TEST(HartBoard, AssemblesTheLogoAndSetsTheSwitch) {
    HartBoard board;
    std::vector<BoardEvent> events;
    // No lock is needed: the board has no line here, and its events arrive while the test itself
    // is inside Receive.
    board.onEvent = [&](const BoardEvent& e) { events.push_back(e); };
    const Bytes address = Addr(board.UniqueAddress());
    // Blocks 11 to 1 raise nothing; only block 0, the last one missing, completes the logo, hence
    // the single event.
    for (int block = 11; block >= 0; --block)  // any order will do
        One(board, Request(address, 199, BlockData(block)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, BoardEvent::Kind::LogoComplete);
    // Matches BlockData: position 300 lies in block 4 at index 44, was sent as 256 + 44, and so
    // reads 44.
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(events[0].logo[i], static_cast<std::uint8_t>(i)) << i;

    const Reply r = Parse(One(board, Request(address, 199, SwitchData(1))));
    EXPECT_EQ(r.responseCode, 0);
    EXPECT_EQ(r.data, SwitchData(1)) << "the first four request bytes come back";
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, BoardEvent::Kind::SwitchWritten);
    EXPECT_EQ(events[1].value, 1);

    // Three refusals, each with its own code: data too short gives 5, an unknown register 2, and a
    // command the board does not know 64.
    EXPECT_EQ(Parse(One(board, Request(address, 199, {0x01, 0x44}))).responseCode, 5);
    EXPECT_EQ(Parse(One(board, Request(address, 199, {0x09, 0x09, 0, 0}))).responseCode, 2);
    EXPECT_EQ(Parse(One(board, Request(address, 48, {}))).responseCode, 64);
}

TEST(HartBoard, FaultsOnTheReply) {
    struct Case {
        const char* command;
        std::uint8_t responseCode;
        std::size_t preambles;
        bool checkOk;
    };
    // "comm-error" without a value means 0x82. The last three cases spoil only how the reply is
    // sent, so its response code is still 0.
    for (const Case c : {Case{"respond 7", 7, 5, true}, Case{"respond 64", 64, 5, true},
                         Case{"comm-error", 0x82, 5, true}, Case{"comm-error 0x90", 0x90, 5, true},
                         Case{"bad-check", 0, 5, false}, Case{"single-preamble", 0, 1, true},
                         Case{"noise", 0, 5, true}}) {
        HartBoard board;
        Do(board, c.command);
        const Bytes bytes = One(board, Request(Addr(board.UniqueAddress()), 199, SwitchData(0)));
        const Reply r = Parse(bytes);
        EXPECT_EQ(r.responseCode, c.responseCode) << c.command;
        EXPECT_EQ(r.preambles, c.preambles) << c.command;
        EXPECT_EQ(r.checkOk, c.checkOk) << c.command;
        // Only noise may put something other than a preamble first; the comparison checks both
        // ways, so the other faults must begin with 0xFF.
        EXPECT_EQ(bytes[0] != 0xFF, std::string(c.command) == "noise") << c.command;
        Do(board, "normal");
        const Reply after =
            Parse(One(board, Request(Addr(board.UniqueAddress()), 199, SwitchData(0))));
        EXPECT_EQ(after.responseCode, 0) << c.command;
        EXPECT_TRUE(after.checkOk) << c.command;
    }
}

TEST(HartBoard, BusySilentAndStopAfterBlocks) {
    HartBoard board;
    const Bytes address = Addr(board.UniqueAddress());
    // The count falls only with command 199: the first gets 32, command 0 in between is answered
    // and uses up nothing, the second gets 32, and the third passes.
    Do(board, "busy 2");
    EXPECT_EQ(Parse(One(board, Request(address, 199, SwitchData(1)))).responseCode, 32);
    EXPECT_EQ(Parse(One(board, kCommandZero)).responseCode, 0) << "command 0 is never busy";
    EXPECT_EQ(Parse(One(board, Request(address, 199, SwitchData(1)))).responseCode, 32);
    EXPECT_EQ(Parse(One(board, Request(address, 199, SwitchData(1)))).responseCode, 0);

    Do(board, "silent");
    EXPECT_TRUE(One(board, kCommandZero).empty());
    Do(board, "normal");

    Do(board, "stop-after-blocks 2");
    EXPECT_EQ(Parse(One(board, Request(address, 199, BlockData(0)))).responseCode, 0);
    EXPECT_EQ(Parse(One(board, Request(address, 199, BlockData(1)))).responseCode, 0);
    // The first two blocks are answered and the third is not. From then on the whole board is
    // quiet, command 0 included.
    EXPECT_TRUE(One(board, Request(address, 199, BlockData(2))).empty());
    EXPECT_TRUE(One(board, kCommandZero).empty());
}

TEST(HartBoard, RefusesUnknownOrMalformedCommands) {
    HartBoard board;
    std::string reply;
    // Covers values outside the accepted set, missing or negative numbers, a device ID with five
    // digits or none that are hex, 0x10 without the top bit that 0x82 and 0x90 have, a trailing
    // word, and an unknown verb.
    for (const char* bad :
         {"revision 4", "revision", "device-id 12345", "device-id XYZXYZ", "respond 8", "busy",
          "busy -1", "comm-error 0x10", "silent now", "stop-after-blocks x", "fly"}) {
        EXPECT_FALSE(board.Command(bad, reply)) << bad;
    }
}
