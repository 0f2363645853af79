// What the procedures keep of a reply, and how a reply's status is classed.
#include "hart/HartReplyStore.h"

#include <gtest/gtest.h>

#include "ReplyFrames.h"
#include "hart/CMyHartComm.h"

using namespace velmora::hart;
using namespace velmora::test;

namespace {

// Leaves a complete good frame in the receive buffer for StoreReply or EvaluateReply to read. A
// long frame passes only if the object has already learned the address in it.
void Receive(CMyHartComm& comm, std::uint8_t command, const Bytes& frame) {
    ASSERT_TRUE(comm.PrepareRequest(command));
    comm.ResetReceiver();
    comm.EnableReception(true);
    const Bytes bytes = Concat({Preambles(5), frame});
    comm.OnReceive(bytes.data(), bytes.size());
    comm.EnableReception(false);
    ASSERT_EQ(comm.ReceiveOutcome(), kRxFrameGood);
}

}  // namespace

TEST(HartReplyStore, IdentityReplyGivesDataAndRevision) {
    CMyHartComm comm;
    HartReplyStore store;
    const Bytes identity = IdentityData(6, 0x26, 0x0B, 1, 2, 3);
    Receive(comm, 0, Frame(0x06, {0x80}, 0, 0, 0, identity));
    store.StoreReply(comm, 0);
    EXPECT_EQ(store.IdentityRevision(), 6);
    // Compares only the identity's own length, because the store's buffer is longer than this
    // reply.
    EXPECT_EQ(Bytes(store.ReplyData().begin(), store.ReplyData().begin() + identity.size()),
              identity);
}

TEST(HartReplyStore, ShortReplyFillsOnlyItsBytesAndCommand199DecodesNothing) {
    CMyHartComm comm;
    HartReplyStore store;
    Receive(comm, 0, Frame(0x06, {0x80}, 0, 0, 0, IdentityData(7, 0x26, 0x0B, 1, 2, 3)));
    store.StoreReply(comm, 0);
    ASSERT_EQ(store.IdentityRevision(), 7);
    // Gives comm the address 26 0B 01 02 03; without it the long reply to command 199 below would
    // be rejected.
    comm.ParseIdentity();

    Receive(comm, 199, Frame(0x86, {0x26, 0x0B, 1, 2, 3}, 199, 0, 0, {0xAA, 0xBB}));
    store.StoreReply(comm, 199);
    EXPECT_EQ(store.ReplyData()[0], 0xAA);
    EXPECT_EQ(store.ReplyData()[1], 0xBB);
    // The two new bytes overwrite positions 0 and 1 only, so what lies behind a short reply is
    // left from an earlier one.
    EXPECT_EQ(store.ReplyData()[2], 0x0B) << "byte 2 of the identity stays";
    EXPECT_EQ(store.IdentityRevision(), 7);
}

TEST(HartReplyStore, LongestReplyStopsAt120Bytes) {
    CMyHartComm comm;
    HartReplyStore store;
    // 126 data bytes and two status bytes reach the largest byte count of 128. Each byte holds its
    // position plus one, so the last one kept shows where the copy stopped: 120.
    Bytes data(126);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i + 1);
    Receive(comm, 0, Frame(0x06, {0x80}, 0, 0, 0, data));
    store.StoreReply(comm, 0);
    EXPECT_EQ(store.ReplyData().back(), 120);
}

TEST(HartReplyStore, IdentityTooShortToCarryARevisionGivesZero) {
    CMyHartComm comm;
    HartReplyStore store;
    Receive(comm, 0, Frame(0x06, {0x80}, 0, 0, 0, IdentityData(5, 1, 2, 3, 4, 5)));
    store.StoreReply(comm, 0);
    ASSERT_EQ(store.IdentityRevision(), 5);
    // Three bytes end before the revision. The 5 stored just before makes sure that the 0 is
    // really written and not merely the starting value.
    Receive(comm, 0, Frame(0x06, {0x80}, 0, 0, 0, {254, 1, 2}));
    store.StoreReply(comm, 0);
    EXPECT_EQ(store.IdentityRevision(), 0);
}

TEST(HartReplyClass, CommunicationErrorIsNeverSuccessOrBusy) {
    struct Case {
        std::uint8_t code;
        ReplyClass expected;
    };
    // The code is judged as a whole: 0x80 | 32 is 0xA0, which contains the busy value but still
    // counts as a failure.
    for (const Case c : {Case{0, ReplyClass::Success}, Case{32, ReplyClass::Busy},
                         Case{0x80, ReplyClass::Failure}, Case{0x80 | 32, ReplyClass::Failure},
                         Case{7, ReplyClass::Failure}, Case{64, ReplyClass::Failure}}) {
        CMyHartComm comm;
        // Each case carries device status 0x40, so the results also show that this status does not
        // change the class: code 0 is still Success.
        Receive(comm, 0, Frame(0x06, {0x80}, 0, c.code, 0x40, {}));
        EXPECT_EQ(comm.EvaluateReply(), c.expected) << int{c.code};
        EXPECT_EQ(comm.ResponseCode(), c.code);
        EXPECT_EQ(comm.DeviceStatus(), 0x40);
    }
}
