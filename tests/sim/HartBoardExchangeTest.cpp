// The HART master against the simulated HART board over the simulated line:
// whole exchanges of command 0 and command 199, faults of the board and of the
// line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "WaitUntil.h"
#include "hart/tagHartComm.h"
#include "platform/Clock.h"
#include "platform/Thread.h"
#include "sim/HartBoard.h"
#include "sim/SimLine.h"

using namespace velmora;
using namespace velmora::hart;
using Bytes = std::vector<std::uint8_t>;

namespace {

// HART's 1200 baud at 11 bits per character.
constexpr int kCharacterUs = 9167;

// The address as it goes out: master and burst bits of the first byte cleared.
UniqueAddress AsSent(UniqueAddress a) {
    // Both top bits go, whatever their value: 0xBE and 0xFE each become 0x3E. Bytes 1 to 4 pass
    // unchanged, so the result can be compared with board.UniqueAddress().
    a[0] &= 0x3F;
    return a;
}

// Ties the three parties together: the line makes the link com1 in a temporary directory, the
// board sits at one end, and comm reaches the other end by the name COM1 through VELMORA_PORTS.
// Each test calls StartLine first, because it chooses the character time.
class HartOverSimLine : public ::testing::Test {
  protected:
    // The line has to exist before the board can start on it and before the port name leads
    // anywhere. The handler is set before the board starts, so no event is missed. A failed ASSERT
    // here ends only this helper; the calling test goes on.
    void StartLine(int characterUs) {
        ASSERT_TRUE(line.Start(link, characterUs).ok());
        board.onEvent = [this](const sim::BoardEvent& e) {
            std::lock_guard guard(eventLock);
            events.push_back(e);
        };
        ASSERT_TRUE(board.Start(line));
        ASSERT_EQ(comm.Open("COM1"), 1) << comm.OpenError().Text();
    }
    // Undoes StartLine from the far end: the master lets go of the port before the board stops,
    // and the line the board runs on goes last.
    void TearDown() override {
        comm.Close();
        board.Stop();
        line.Stop();
    }
    std::string Do(const std::string& command) {
        std::string reply;
        EXPECT_TRUE(board.Command(command, reply)) << command;
        return reply;
    }
    // Hands out a copy made under the lock, so a test can index the list while the handler may
    // still append to it.
    std::vector<sim::BoardEvent> Events() {
        std::lock_guard guard(eventLock);
        return events;
    }
    // Requests the board heard, counted by their delimiters after preambles.
    int RequestsHeard() {
        // A request counts where 0x02 (short address) or 0x82 (long address) directly follows
        // 0xFF, so five preambles and a delimiter make one. Data holding 0xFF and then 0x02 would
        // count as well, which matters when choosing test data.
        const Bytes heard = line.ReceivedBytes();
        int n = 0;
        // Starts at 1 because each step looks back one byte; an empty or one-byte record gives 0.
        for (std::size_t i = 1; i < heard.size(); ++i)
            n += heard[i - 1] == 0xFF && (heard[i] == 0x02 || heard[i] == 0x82);
        return n;
    }
    // Bytes 01 44 select the switch, as 04 17 select the logo. The result is SendCommand's own: 1
    // for an accepted reply, 0 for a command that failed.
    int SendSwitch(std::uint8_t value) {
        const Bytes data{0x01, 0x44, 0x00, value};
        EXPECT_TRUE(comm.SetRequestData(data));
        return comm.SendCommand(199);
    }

    // Members are built in the order they are declared, so dir has to stay ahead of ports and
    // link, which both take their paths from it.
    test::TempDir dir;
    test::ScopedEnv ports{"VELMORA_PORTS", dir.Path().string()};
    const std::string link = dir / "com1";
    sim::SimLine line;
    sim::HartBoard board;
    std::mutex eventLock;
    std::vector<sim::BoardEvent> events;
    tagHartComm comm;
};

}  // namespace

TEST_F(HartOverSimLine, WritesAWholeLogoAndTheSwitch) {
    StartLine(kCharacterUs);
    ASSERT_EQ(comm.SendCommand(0), 1);
    comm.StoreReply(0);
    EXPECT_EQ(comm.IdentityRevision(), 5);
    EXPECT_EQ(AsSent(comm.GetUniqueAddress()), board.UniqueAddress());

    Bytes logo(768);
    // The cast keeps the low byte: i = 36 gives 255, and i = 37 gives 262, stored as 6. No 0xFF in
    // the pattern is followed by 0x02 or 0x82, so RequestsHeard does not mistake logo data for a
    // request.
    for (std::size_t i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (int block = 0; block < 12; ++block) {
        // The offset goes out high byte first: block 5 starts at 320, which is 0x0140, sent as 01
        // 40.
        const int offset = block * 64;
        Bytes data{0x04, 0x17, static_cast<std::uint8_t>(offset >> 8),
                   static_cast<std::uint8_t>(offset & 0xFF)};
        data.insert(data.end(), logo.begin() + offset, logo.begin() + offset + 64);
        ASSERT_TRUE(comm.SetRequestData(data));
        ASSERT_EQ(comm.SendCommand(199), 1) << "block " << block;
        comm.StoreReply(199);
        // The board returns the first four request bytes, here the register and the offset, which
        // ties the reply to this very block.
        EXPECT_EQ(Bytes(comm.ReplyData().begin(), comm.ReplyData().begin() + 4),
                  Bytes(data.begin(), data.begin() + 4));
    }
    ASSERT_EQ(SendSwitch(1), 1);
    EXPECT_EQ(comm.LastWarning(), "");
    // One command 0, twelve blocks and one switch write make 14; a repeated request would raise
    // the count.
    EXPECT_EQ(RequestsHeard(), 14);

    const std::vector<sim::BoardEvent> seen = Events();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, sim::BoardEvent::Kind::Identified);
    EXPECT_EQ(seen[1].kind, sim::BoardEvent::Kind::LogoComplete);
    EXPECT_EQ(Bytes(seen[1].logo.begin(), seen[1].logo.end()), logo);
    EXPECT_EQ(seen[2].kind, sim::BoardEvent::Kind::SwitchWritten);
    EXPECT_EQ(seen[2].value, 1);
}

TEST_F(HartOverSimLine, IdentityRevisionsOverTheWire) {
    StartLine(0);
    Do("revision 7");
    Do("device-id 0A0B0C");
    ASSERT_EQ(comm.SendCommand(0), 1);
    comm.StoreReply(0);
    EXPECT_EQ(comm.IdentityRevision(), 7);
    // Kept to show later that the revision 6 identity leaves this address in place, although the
    // revision itself is updated.
    const UniqueAddress seven = comm.GetUniqueAddress();
    EXPECT_EQ(AsSent(seven), board.UniqueAddress());
    EXPECT_EQ(SendSwitch(0), 1);

    // A revision 6 board answers, but its address is not taken.
    Do("revision 6");
    Do("device-id 111111");
    ASSERT_EQ(comm.SendCommand(0), 1);
    comm.StoreReply(0);
    EXPECT_EQ(comm.IdentityRevision(), 6);
    EXPECT_EQ(comm.GetUniqueAddress(), seven);
    EXPECT_EQ(SendSwitch(0), 0) << "the old address is no longer the board's";

    // All zero: FF FF FF FF FF, and command 199 goes nowhere.
    Do("revision 5");
    Do("zero-address");
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), (UniqueAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // An unchanged count shows that command 199 is refused before a request reaches the board,
    // rather than sent and left unanswered.
    const int heard = RequestsHeard();
    EXPECT_EQ(SendSwitch(1), 0);
    EXPECT_EQ(RequestsHeard(), heard);
    EXPECT_EQ(comm.ReplyResponseCode(), 0);
}

TEST_F(HartOverSimLine, BoardFaultsOverTheWire) {
    StartLine(0);
    ASSERT_EQ(comm.SendCommand(0), 1);
    struct Case {
        const char* fault;
        int result;
        int requests;               // of the one command 199
        std::uint8_t responseCode;  // ReplyResponseCode afterwards
        const char* warning;
    };
    // Two requests mean the master repeated the command once. "busy 1" covers only the first try,
    // so the repeat succeeds; "busy 2" covers both, and code 32 remains. Codes 7, 64 and 0x82 are
    // taken as final after one request, while a damaged or absent reply is worth a second try.
    for (const Case c : {Case{"respond 7", 0, 1, 7, "警告 -- 在写保护模式下!"},
                         Case{"respond 64", 0, 1, 64, "警告 -- 无效选择!"},
                         Case{"comm-error 0x82", 0, 1, 0x82, ""}, Case{"busy 1", 1, 2, 0, ""},
                         Case{"busy 2", 0, 2, 32, "警告 -- 设备忙!"}, Case{"noise", 1, 1, 0, ""},
                         Case{"bad-check", 0, 2, 0, ""}, Case{"single-preamble", 0, 2, 0, ""},
                         Case{"silent", 0, 2, 0, ""}}) {
        // A fault stays on the board until it is cleared, so each case starts from normal and the
        // faults do not add up.
        Do("normal");
        Do(c.fault);
        const int before = RequestsHeard();
        EXPECT_EQ(SendSwitch(1), c.result) << c.fault;
        EXPECT_EQ(RequestsHeard() - before, c.requests) << c.fault;
        EXPECT_EQ(comm.ReplyResponseCode(), c.responseCode) << c.fault;
        if (c.result == 0 && c.requests == 1) {
            EXPECT_EQ(comm.LastWarning(), c.warning) << c.fault;
        }
    }
}

TEST_F(HartOverSimLine, BoardTakenOffAndAdapterLost) {
    // The real pace matters here: the 68 data bytes alone take about 623 ms, which leaves time to
    // pull the adapter in mid-block.
    StartLine(kCharacterUs);
    ASSERT_EQ(comm.SendCommand(0), 1);
    line.SetBoardPresent(false);
    EXPECT_EQ(comm.SendCommand(0), 0);
    line.SetBoardPresent(true);
    // The port was not reopened: taking the board off leaves the line itself up, so the same
    // connection works again.
    ASSERT_EQ(comm.SendCommand(0), 1);

    // The adapter is pulled while a logo block is on the line.
    Bytes data{0x04, 0x17, 0x00, 0x00};
    data.resize(68, 0xA5);
    ASSERT_TRUE(comm.SetRequestData(data));
    // Neither 0 nor 1, so a thread that never stored its result would show. It is read only after
    // Join has succeeded.
    int result = -1;
    // The line keeps what it has received since the start, so progress is measured from this mark.
    const std::size_t heardBefore = line.ReceivedBytes().size();
    platform::Thread writer;
    ASSERT_TRUE(writer.Start([&] { result = comm.SendCommand(199); }));
    // Pulled once the block's first bytes have reached the board, while the
    // rest are still on their way at 1200 baud.
    ASSERT_TRUE(
        test::WaitUntil([&] { return line.ReceivedBytes().size() > heardBefore + 8; }, 10'000));
    line.LoseAdapter();
    ASSERT_TRUE(writer.Join(10'000)) << "the command ends on its own";
    EXPECT_EQ(result, 0);
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(comm.SendCommand(0), 0);
    EXPECT_LT(platform::MonotonicNs() - start, 2'000'000'000) << "a dead port fails fast";
    EXPECT_TRUE(comm.DeviceGone());

    // Back at the same path: opening the same name reaches the new device.
    ASSERT_TRUE(line.RestoreAdapter().ok());
    ASSERT_EQ(comm.Open("COM1"), 1);
    EXPECT_FALSE(comm.DeviceGone());
    EXPECT_EQ(comm.SendCommand(0), 1);
}
