// SendCommand over a pseudo-terminal with a scripted device on the far end:
// attempts, busy, early stop, identity and the unique address.
#include "hart/CMyHartComm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "PtyResponder.h"
#include "ReplyFrames.h"
#include "platform/Clock.h"

using namespace velmora;
using namespace velmora::hart;
using namespace velmora::test;

namespace {

// Counts the reply-status notifications.
class CountingComm : public CMyHartComm {
  public:
    // Closes the port while the counter and the OnReplyStatus override still exist, since the base
    // destructor runs only after both are gone.
    ~CountingComm() override { Close(); }
    void OnReplyStatus(std::uint8_t, std::uint8_t) override { ++notified; }
    std::atomic<int> notified{0};
};

ScriptedReply Ok(Bytes data = {}) {
    // The first value is the response code, so 0 here makes a reply that SendCommand takes as
    // success.
    return ScriptedReply{0, 0, std::move(data)};
}
ScriptedReply Code(std::uint8_t code) {
    return ScriptedReply{code, 0, {}};
}
// After the revision, the five arguments become the unique address in the same order when the
// revision is one that SendCommand(0) learns from.
ScriptedReply Identity(std::uint8_t revision, std::uint8_t d1, std::uint8_t d2, std::uint8_t id0,
                       std::uint8_t id1, std::uint8_t id2) {
    return Ok(IdentityData(revision, d1, d2, id0, id1, id2));
}

class HartCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Create().ok());
        responder = std::make_unique<PtyResponder>(pty);
        // Opened by the path of the slave side, so these tests need no COM name and no directory
        // of links.
        ASSERT_EQ(comm.Open(pty.SlavePath()), 1) << comm.OpenError().Text();
    }
    // Identifies a device with the given address: the way every long frame
    // gets its address.
    void Identify(const UniqueAddress& a) {
        // Revision 5 is used because a revision 6 identity would leave the address as it was.
        responder->Script({Identity(5, a[0], a[1], a[2], a[3], a[4])});
        ASSERT_EQ(comm.SendCommand(0), 1);
        ASSERT_EQ(comm.GetUniqueAddress(), a);
        // Drops the identity exchange from the record, so that a test counts only the requests it
        // causes itself.
        responder->ClearRequests();
    }
    // Five preambles, delimiter 02, address 00, command 00, byte count 00 and the check byte,
    // which is 02 ^ 00 ^ 00 ^ 00 = 02.
    const Bytes kCommandZero{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x02};
    const UniqueAddress kAddress{0x26, 0x0B, 0x12, 0x34, 0x56};
    platform::PseudoTerminal pty;
    CountingComm comm;
    // Declared last so that it is destroyed first, while the pseudo-terminal it was given still
    // exists; comm then closes before pty goes.
    std::unique_ptr<PtyResponder> responder;  // on the pseudo-terminal once it exists
};

double MsSince(std::int64_t startNs) {
    return static_cast<double>(platform::MonotonicNs() - startNs) / 1e6;
}

}  // namespace

TEST_F(HartCommand, IdentifiesADeviceAndNotifiesTheStatusTwice) {
    responder->Script({Identity(5, 0x26, 0x0B, 0x12, 0x34, 0x56)});
    EXPECT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(responder->Requests(), std::vector<Bytes>{kCommandZero});
    EXPECT_EQ(comm.GetUniqueAddress(), kAddress);
    EXPECT_EQ(comm.notified.load(), 2) << "once in the attempt, once after the pause";
    EXPECT_EQ(comm.ReceiveState(), RxPreamble) << "the receiver is reset after the command";
}

TEST_F(HartCommand, AnUnansweredCommandUsesEveryAttempt) {
    EXPECT_EQ(comm.Attempts(), 2);
    // An empty script leaves requests unanswered, yet they are still recorded and can be counted.
    responder->Script({});
    EXPECT_EQ(comm.SendCommand(0), 0);
    EXPECT_EQ(responder->Requests().size(), 2u);
    EXPECT_EQ(comm.ReplyResponseCode(), 0);

    responder->ClearRequests();
    comm.SetAttempts(1);
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(comm.SendCommand(0), 0);
    EXPECT_EQ(responder->Requests().size(), 1u);
    // Request line time, 200 ms for a preamble, 50 ms pause.
    EXPECT_GE(MsSince(start), 96.25 + 200 + 50);
    EXPECT_LT(MsSince(start), 96.25 + 200 + 50 + 250);
}

TEST_F(HartCommand, ABadCheckByteOrASinglePreambleCostsAnAttempt) {
    ScriptedReply bad = Identity(5, 0x26, 0x0B, 0x12, 0x34, 0x56);
    bad.badCheck = true;
    ScriptedReply single = Identity(5, 0x26, 0x0B, 0x12, 0x34, 0x56);
    single.preambles = 1;
    // The good reply waits behind the bad one, so success here proves that the damaged frame was
    // thrown away and the request sent again.
    responder->Script({bad, Identity(5, 0x26, 0x0B, 0x12, 0x34, 0x56)});
    EXPECT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(responder->Requests().size(), 2u);

    responder->ClearRequests();
    // The receiver needs two preamble bytes in a row. Both attempts get an otherwise correct reply
    // behind a single one, and both count as unanswered.
    responder->Script({single, single});
    EXPECT_EQ(comm.SendCommand(0), 0);
    EXPECT_EQ(responder->Requests().size(), 2u);
}

TEST_F(HartCommand, BusyWaitsAndTriesAgainButBusyOnTheLastAttemptFails) {
    Identify(kAddress);
    ASSERT_TRUE(comm.SetRequestData(Bytes{0x01, 0x44, 0x00, 0x01}));
    responder->Script({Code(32), Ok()});
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(comm.SendCommand(199), 1);
    // Two requests of 18 bytes, 500 ms between, the pause.
    EXPECT_GE(MsSince(start), 2 * 169.58 + 500 + 50);
    EXPECT_LT(MsSince(start), 2 * 169.58 + 500 + 50 + 250);
    ASSERT_EQ(responder->Requests().size(), 2u);
    EXPECT_EQ(responder->Requests()[0], responder->Requests()[1]) << "the same request again";

    responder->ClearRequests();
    // Set again because the successful command before it has cleared the request data.
    ASSERT_TRUE(comm.SetRequestData(Bytes{0x01, 0x44, 0x00, 0x01}));
    responder->Script({Code(32), Code(32)});
    EXPECT_EQ(comm.SendCommand(199), 0);
    EXPECT_EQ(responder->Requests().size(), 2u);
    // The code of the last reply stays readable after the failure, so a caller can tell a busy
    // device from a silent one, which gives 0.
    EXPECT_EQ(comm.ReplyResponseCode(), 32);
}

TEST_F(HartCommand, SomeRefusalsEndTheAttemptsAtOnce) {
    Identify(kAddress);
    // Three attempts, with three replies scripted for each case, make an early stop visible: a
    // count of 1 then comes from the sender and not from a script that ran out.
    comm.SetAttempts(3);
    struct Case {
        std::uint8_t code;
        std::size_t requests;
    };
    // 7 and 64 stop after one request, 5 uses all three. With the top bit set, 0x82 and 0xC2 stop
    // at once while 0x80 alone does not; what the first two share beyond it is bit 0x02.
    for (const Case c :
         {Case{7, 1}, Case{64, 1}, Case{0x82, 1}, Case{0xC2, 1}, Case{0x80, 3}, Case{5, 3}}) {
        responder->ClearRequests();
        ASSERT_TRUE(comm.SetRequestData(Bytes{0x01, 0x44, 0x00, 0x00}));
        responder->Script({Code(c.code), Code(c.code), Code(c.code)});
        EXPECT_EQ(comm.SendCommand(199), 0) << int{c.code};
        EXPECT_EQ(responder->Requests().size(), c.requests) << int{c.code};
        EXPECT_EQ(comm.ReplyResponseCode(), c.code);
    }
}

TEST_F(HartCommand, LongFrameGoesToTheLearnedAddressAndClearsTheRequestData) {
    // The address is kept as learned, E6 included; the two top bits are cleared only in the frame,
    // where E6 & 3F gives 26.
    Identify({0xE6, 0x0B, 0x12, 0x34, 0x56});
    const Bytes data{0x01, 0x44, 0x00, 0x01};
    ASSERT_TRUE(comm.SetRequestData(data));
    responder->Script({Ok()});
    EXPECT_EQ(comm.SendCommand(199), 1);
    const Bytes expected =
        Concat({Preambles(5), Bytes{0x82, 0x26, 0x0B, 0x12, 0x34, 0x56, 199, 4}, data});
    const std::vector<Bytes> requests = responder->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Compares all but the last byte, which is the check byte.
    EXPECT_EQ(Bytes(requests[0].begin(), requests[0].end() - 1), expected);
    EXPECT_TRUE(comm.RequestData().empty());
}

TEST_F(HartCommand, LongFrameWithoutAnAddressIsRefusedWithoutTraffic) {
    const Bytes data{0x01, 0x44, 0x00, 0x01};
    ASSERT_TRUE(comm.SetRequestData(data));
    // No identity has been received yet, so there is no address to send to, and the request is
    // turned down before anything reaches the line.
    EXPECT_EQ(comm.SendCommand(199), 0);
    EXPECT_TRUE(responder->Requests().empty());
    EXPECT_EQ(comm.RequestData(), data) << "left for the caller as it was";

    // An identity whose address bytes are all 0 gives FF FF FF FF FF, which
    // refuses long frames too; ReplyResponseCode still reads the identity.
    responder->Script({Identity(7, 0, 0, 0, 0, 0)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), (UniqueAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    responder->ClearRequests();
    ASSERT_TRUE(comm.SetRequestData(data));
    // The pause after an exchange alone takes 50 ms, so a shorter time shows that it was skipped
    // too.
    const std::int64_t start = platform::MonotonicNs();
    EXPECT_EQ(comm.SendCommand(199), 0);
    EXPECT_LT(MsSince(start), 50.0) << "no exchange, no pause";
    EXPECT_TRUE(responder->Requests().empty());
    EXPECT_EQ(comm.ReplyResponseCode(), 0);
}

// The steps share one object and build on each other: each expects the address left by the step
// before, so their order cannot be changed.
TEST_F(HartCommand, IdentityRevisionRulesForTheUniqueAddress) {
    // Revision 6 before any other: the address stays all 0.
    responder->Script({Identity(6, 0x26, 0x0B, 0x12, 0x34, 0x56)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), (UniqueAddress{0, 0, 0, 0, 0}));

    // Revisions 5 and 7 with the same bytes give the same address.
    responder->Script({Identity(7, 0x26, 0x0B, 0x12, 0x34, 0x56)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), kAddress);
    // A different address in between makes the next step meaningful; otherwise kAddress could
    // simply be left over from the revision 7 reply.
    responder->Script({Identity(5, 0x11, 0x22, 0x33, 0x44, 0x55)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), (UniqueAddress{0x11, 0x22, 0x33, 0x44, 0x55}));
    responder->Script({Identity(5, 0x26, 0x0B, 0x12, 0x34, 0x56)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), kAddress);

    // Revision 6 after one of them: the previous device's address stays.
    responder->Script({Identity(6, 0x77, 0x77, 0x77, 0x77, 0x77)});
    ASSERT_EQ(comm.SendCommand(0), 1);
    EXPECT_EQ(comm.GetUniqueAddress(), kAddress);

    // A failed command 0 changes nothing either.
    responder->Script({});
    // One attempt is enough here and spares the test a second wait for a reply that will not come.
    comm.SetAttempts(1);
    ASSERT_EQ(comm.SendCommand(0), 0);
    EXPECT_EQ(comm.GetUniqueAddress(), kAddress);
}
