// The receive state machine, fed directly as the reader thread would feed it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ReplyFrames.h"
#include "hart/CMyHartComm.h"

using namespace velmora::hart;
using namespace velmora::test;

namespace {

// Comes before the frames below, which are built from it: constants in one file are initialised in
// the order they are written.
const Bytes kIdentity = IdentityData(5, 0x26, 0x0B, 0x12, 0x34, 0x56);
const UniqueAddress kAddress{0x26, 0x0B, 0x12, 0x34, 0x56};

// Runs the state machine on the calling thread, with no port open, so the outcome can be read as
// soon as this returns.
void Feed(CMyHartComm& comm, const Bytes& bytes) {
    comm.OnReceive(bytes.data(), bytes.size());
}

// Puts a unique address into the object the way the system does: from an
// identity reply.
void LearnAddress(CMyHartComm& comm, const Bytes& identity) {
    // The order counts. PrepareRequest makes the receiver expect a short reply to command 0, the
    // reset clears what an earlier frame left, and only then may bytes come in. ParseIdentity
    // takes the address from the receive buffer, so it needs the good frame first.
    ASSERT_TRUE(comm.PrepareRequest(0));
    comm.ResetReceiver();
    comm.EnableReception(true);
    Feed(comm, Concat({Preambles(5), Frame(0x06, {0x80}, 0, 0, 0, identity)}));
    ASSERT_EQ(comm.ReceiveOutcome(), kRxFrameGood);
    comm.ParseIdentity();
    comm.EnableReception(false);
}

// One row of the table: what is awaited, what arrives, and where the receiver must stand
// afterwards. The name also becomes part of the test name, so it has to be unique and free of
// spaces and punctuation.
struct RxCase {
    std::string name;
    std::uint8_t command;       // 0: short frame; else long frame to kAddress
    std::vector<Bytes> chunks;  // as the reader hands them over
    std::uint8_t outcome;       // expected receive outcome
    std::size_t frameLength;    // bytes expected in the receive buffer (0: any)
    std::uint8_t state;         // expected receive state
};

// GoogleTest finds this by its name and signature and prints the case name on a failure instead of
// the raw bytes of the struct.
void PrintTo(const RxCase& c, std::ostream* out) {
    *out << c.name;
}

// Both frames start at the delimiter; the cases put the preambles in front themselves, because
// their number is part of what is tested.
const Bytes kShortReply = Frame(0x06, {0x80}, 0, 0, 0, kIdentity);
// The first address byte is 0x26 with the top bit set, which must not stop the match with
// kAddress.
const Bytes kLongReply = Frame(0x86, {0xA6, 0x0B, 0x12, 0x34, 0x56}, 199, 0, 0, {0x04, 0x17});

std::vector<RxCase> Cases() {
    const std::size_t shortLen = kShortReply.size();
    const std::size_t longLen = kLongReply.size();
    // One chunk per byte means that the receiver has to carry its state, including the count of
    // preambles, from one OnReceive call to the next.
    Bytes split = Concat({Preambles(3), kShortReply});
    std::vector<Bytes> oneByOne;
    for (std::uint8_t b : split)
        oneByOne.push_back({b});
    // The byte count covers two status bytes plus the data: 126 data bytes give 128, the largest
    // accepted, and a kept frame of 1 + 1 + 1 + 1 + 128 + 1 = 133 bytes, while 129 resets at once.
    // A foreign short address is skipped and not stored, so that frame keeps its usual length. A
    // reset drops back to RxPreamble, and a frame that follows without new preambles, as after
    // delimiter 0x07, is missed. A byte count of 0 leaves the receiver in RxData for good.
    return {
        {"ShortReplyAfterFivePreambles",
         0,
         {Concat({Preambles(5), kShortReply})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"TwoPreamblesAreEnough",
         0,
         {Concat({Preambles(2), kShortReply})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"ASinglePreambleIsNotRecognised",
         0,
         {Concat({Preambles(1), kShortReply})},
         0,
         0,
         RxPreamble},
        {"NoiseBeforeThePreambleIsIgnored",
         0,
         {Concat({Bytes{0x12, 0x00, 0x34}, Preambles(2), kShortReply})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"AFrameSplitIntoSingleBytes", 0, oneByOne, kRxFrameGood, shortLen, RxCheck},
        {"AMasterRequestDelimiterIsAcceptedLikeAReply",
         0,
         {Concat({Preambles(5), Frame(0x02, {0x00}, 0, 0, 0, kIdentity)})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"UnknownDelimiterResets",
         0,
         {Concat({Preambles(5), Bytes{0x07}, kShortReply})},
         0,
         0,
         RxPreamble},
        {"ShortAddressOfAnotherDeviceIsSkipped",
         0,
         {Concat(
             {Preambles(5), Bytes{0x06, 0x85}, Bytes(kShortReply.begin() + 1, kShortReply.end())})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"OtherCommandResets",
         0,
         {Concat({Preambles(5), Frame(0x06, {0x80}, 1, 0, 0, kIdentity)})},
         0,
         0,
         RxPreamble},
        {"ByteCountAbove128Resets",
         0,
         {Concat({Preambles(5), Bytes{0x06, 0x80, 0x00, 129}})},
         0,
         0,
         RxPreamble},
        {"ByteCountOf128IsAccepted",
         0,
         {Concat({Preambles(5), Frame(0x06, {0x80}, 0, 0, 0, Bytes(126, 0x55))})},
         kRxFrameGood,
         1 + 1 + 1 + 1 + 128 + 1,
         RxCheck},
        {"ByteCountZeroNeverCompletes",
         0,
         {Concat({Preambles(5), Bytes{0x06, 0x80, 0x00, 0x00}, Bytes(40, 0x00)})},
         0,
         0,
         RxData},
        {"WrongCheckByte",
         0,
         {Concat({Preambles(5), Frame(0x06, {0x80}, 0, 0, 0, kIdentity, true)})},
         kRxFrameBadCheck,
         shortLen,
         RxCheck},
        {"BytesAfterTheFrameInTheSameChunkAreDropped",
         0,
         {Concat({Preambles(5), kShortReply, Preambles(5), kShortReply})},
         kRxFrameGood,
         shortLen,
         RxCheck},
        {"LongReplyWithMasterAndBurstBitsInTheFirstByte",
         199,
         {Concat({Preambles(5), kLongReply})},
         kRxFrameGood,
         longLen,
         RxCheck},
        {"LongReplyFirstAddressByteIsNotCompared",
         199,
         {Concat({Preambles(5), Frame(0x86, {0x11, 0x0B, 0x12, 0x34, 0x56}, 199, 0, 0, {})})},
         kRxFrameGood,
         0,
         RxCheck},
        {"LongReplyOfAnotherDeviceResets",
         199,
         {Concat({Preambles(5), Frame(0x86, {0x26, 0x0B, 0x12, 0x34, 0x57}, 199, 0, 0, {})})},
         0,
         0,
         RxPreamble},
    };
}

class ReceiveStateMachine : public ::testing::TestWithParam<RxCase> {};

}  // namespace

TEST_P(ReceiveStateMachine, RecognisesOrRejectsTheFrame) {
    const RxCase& c = GetParam();
    CMyHartComm comm;
    if (c.command != 0) {
        // A long reply is matched against the learned address, so the address must be in place
        // before the request is prepared.
        LearnAddress(comm, kIdentity);
        ASSERT_TRUE(comm.PrepareRequest(c.command));
    } else {
        ASSERT_TRUE(comm.PrepareRequest(0));
    }
    // Clears the outcome and the events that LearnAddress left behind, which would otherwise pass
    // for the result of this case.
    comm.ResetReceiver();
    comm.EnableReception(true);
    for (const Bytes& chunk : c.chunks)
        Feed(comm, chunk);

    EXPECT_EQ(comm.ReceiveOutcome(), c.outcome);
    // The frame event stands for a good frame only. A wrong check byte ends the frame with an
    // outcome of its own but leaves the event unset.
    EXPECT_EQ(comm.FrameEvent().IsSet(), c.outcome == kRxFrameGood);
    EXPECT_EQ(comm.ReceiveState(), c.state);
    if (c.frameLength != 0) {
        EXPECT_EQ(comm.ReceiveBuffer().size(), c.frameLength);
    }
}

// Makes one test per row, named after the row.
INSTANTIATE_TEST_SUITE_P(Cases, ReceiveStateMachine, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ReceiveStateMachineEdges, AcceptedFrameIsKeptFromItsDelimiter) {
    CMyHartComm comm;
    ASSERT_TRUE(comm.PrepareRequest(0));
    comm.EnableReception(true);
    Feed(comm, Concat({Bytes{0x33}, Preambles(4), kShortReply}));
    // Neither the noise byte nor the preambles are kept, so fixed positions in the buffer can be
    // counted from the delimiter.
    EXPECT_EQ(comm.ReceiveBuffer(), kShortReply);
}

TEST(ReceiveStateMachineEdges, DropsEverythingWhileReceptionIsDisabled) {
    CMyHartComm comm;
    ASSERT_TRUE(comm.PrepareRequest(0));
    // Reception was not enabled on this fresh object, so it starts out disabled and even a correct
    // frame leaves no trace.
    Feed(comm, Concat({Preambles(5), kShortReply}));
    EXPECT_EQ(comm.ReceiveOutcome(), 0);
    EXPECT_FALSE(comm.PreambleEvent().IsSet());
    EXPECT_TRUE(comm.ReceiveBuffer().empty());
}

TEST(ReceiveStateMachineEdges, ResetClearsStateOutcomeAndEvents) {
    CMyHartComm comm;
    ASSERT_TRUE(comm.PrepareRequest(0));
    comm.EnableReception(true);
    Feed(comm, Concat({Preambles(5), kShortReply}));
    ASSERT_TRUE(comm.FrameEvent().IsSet());
    // Only the state, outcome and events go back. Reception stays enabled, which is why the second
    // frame below gets through without another EnableReception.
    comm.ResetReceiver();
    EXPECT_EQ(comm.ReceiveState(), RxPreamble);
    EXPECT_EQ(comm.ReceiveOutcome(), 0);
    EXPECT_FALSE(comm.FrameEvent().IsSet());
    EXPECT_FALSE(comm.PreambleEvent().IsSet());
    // A second frame after the reset is recognised again.
    Feed(comm, Concat({Preambles(2), kShortReply}));
    EXPECT_EQ(comm.ReceiveOutcome(), kRxFrameGood);
}

TEST(ReceiveStateMachineEdges, ResponseCodeOfTheFrameKindInForce) {
    CMyHartComm comm;
    EXPECT_EQ(comm.ReplyResponseCode(), 0) << "empty buffer";
    LearnAddress(comm, kIdentity);
    // This also decides where the response code is read. Counted from the delimiter it sits at
    // index 4 in a short frame (1 + 1 + 1 + 1 bytes before it) and at index 8 in a long one (1 + 5
    // + 1 + 1).
    ASSERT_TRUE(comm.PrepareRequest(199));
    comm.ResetReceiver();
    comm.EnableReception(true);
    // A rejected frame still shows its response code: ReplyResponseCode reads
    // the buffer whatever its state.
    Feed(comm,
         Concat({Preambles(5), Frame(0x86, {0x26, 0x0B, 0x12, 0x34, 0x56}, 199, 7, 0, {}, true)}));
    EXPECT_EQ(comm.ReceiveOutcome(), kRxFrameBadCheck);
    EXPECT_EQ(comm.ReplyResponseCode(), 7);
}
