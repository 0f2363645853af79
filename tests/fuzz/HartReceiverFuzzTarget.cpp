#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "ReplyFrames.h"
#include "hart/CMyHartComm.h"
#include "hart/HartReplyStore.h"

namespace velmora::fuzz {
namespace {

using namespace velmora::hart;
using velmora::test::Bytes;
using velmora::test::Concat;
using velmora::test::Frame;
using velmora::test::Preambles;

const UniqueAddress kAddress{0x26, 0x0B, 0x12, 0x34, 0x56};
const Bytes kIdentity = velmora::test::IdentityData(5, 0x26, 0x0B, 0x12, 0x34, 0x56);

void Feed(CMyHartComm& comm, const Bytes& bytes) {
    comm.OnReceive(bytes.data(), bytes.size());
}

// The delimiter, address, command and byte count of the frame kind in force.
std::size_t HeaderLength(const CMyHartComm& comm) {
    return comm.FrameKindIsLong() ? 8 : 4;
}

// A frame the receiver reports as complete and good is one: the header the
// exchange expects, the byte count's data and a matching check byte.
void CheckGoodFrame(const CMyHartComm& comm) {
    const Bytes frame = comm.ReceiveBuffer();
    const std::size_t header = HeaderLength(comm);
    FUZZ_CHECK(frame.size() >= header + 1);
    const std::uint8_t count = frame[header - 1];
    FUZZ_CHECK(count <= CMyHartComm::kMaxReplyByteCount);
    FUZZ_CHECK(frame.size() == header + count + 1);
    FUZZ_CHECK(frame[header - 2] == comm.Command());
    const bool longDelimiter = (frame[0] & 0x80) != 0;
    FUZZ_CHECK(longDelimiter == comm.FrameKindIsLong());
    std::uint8_t check = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
        check ^= frame[i];
    FUZZ_CHECK(check == frame.back());
}

}  // namespace

// data[0]: bit 0 a long frame (command 199 to the learned address), else a
// short one (command 0); bits 1-3 times 64 extra preambles in front (more
// than the 255 the count holds). Then
// chunks: a length byte (1-64) and that many bytes, to the end.
void FuzzHartReceiver(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    CMyHartComm comm;
    const bool longFrame = (data[0] & 1) != 0;
    const std::size_t extraPreambles = static_cast<std::size_t>((data[0] >> 1) & 7) * 64;
    ++data;
    --size;

    if (longFrame) {
        FUZZ_CHECK(comm.PrepareRequest(0));
        comm.EnableReception(true);
        Feed(comm, Concat({Preambles(5), Frame(0x06, {0x80}, 0, 0, 0, kIdentity)}));
        FUZZ_CHECK(comm.ReceiveOutcome() == kRxFrameGood);
        comm.ParseIdentity();
        FUZZ_CHECK(comm.GetUniqueAddress() == kAddress);
        FUZZ_CHECK(comm.PrepareRequest(199));
    } else {
        FUZZ_CHECK(comm.PrepareRequest(0));
    }
    comm.ResetReceiver();
    comm.EnableReception(true);
    if (extraPreambles > 0) {
        Feed(comm, Preambles(static_cast<int>(extraPreambles)));
        FUZZ_CHECK(comm.ReceiveState() == RxPreamble);
        FUZZ_CHECK(comm.ReceiveBuffer().empty());
        FUZZ_CHECK(comm.PreambleEvent().IsSet());
    }

    bool completed = false;  // a frame has been complete once
    while (size > 0) {
        const std::size_t length = std::min<std::size_t>(data[0] % 64 + 1, size - 1);
        const Bytes chunk(data + 1, data + 1 + length);
        data += 1 + length;
        size -= 1 + length;
        Feed(comm, chunk);
        FUZZ_CHECK(comm.ReceiveBuffer().size() < CMyHartComm::kBufferSize);
        const std::uint8_t outcome = comm.ReceiveOutcome();
        FUZZ_CHECK(outcome == 0 || outcome == kRxFrameGood || outcome == kRxFrameBadCheck);
        if (outcome == kRxFrameGood) FUZZ_CHECK(comm.FrameEvent().IsSet());
        if (!completed) {
            // Until a frame is complete only a good one signals; later bytes
            // are taken as a check byte again and leave the signal alone.
            FUZZ_CHECK(comm.FrameEvent().IsSet() == (outcome == kRxFrameGood));
            if (outcome == kRxFrameGood) CheckGoodFrame(comm);
        }
        if (outcome != 0) {
            completed = true;
            FUZZ_CHECK(comm.ReceiveState() == RxCheck);
        }
    }

    // Whatever came before, the reset of the next exchange brings the
    // receiver back to waiting for a preamble, and a good reply then gets
    // through.
    comm.ResetReceiver();
    FUZZ_CHECK(comm.ReceiveState() == RxPreamble);
    FUZZ_CHECK(comm.ReceiveOutcome() == 0);
    FUZZ_CHECK(!comm.PreambleEvent().IsSet() && !comm.FrameEvent().IsSet());
    const Bytes reply =
        longFrame ? Frame(0x86, {0xA6, 0x0B, 0x12, 0x34, 0x56}, 199, 0, 0, {0x04, 0x17, 0x00, 0x40})
                  : Frame(0x06, {0x80}, 0, 0, 0, kIdentity);
    Feed(comm, Concat({Preambles(2), reply}));
    FUZZ_CHECK(comm.ReceiveOutcome() == kRxFrameGood);
    FUZZ_CHECK(comm.ReceiveBuffer() == reply);
    comm.EnableReception(false);
}

// data[0]: response code; data[1]: device status; the rest, up to 126
// bytes, is the identity data of a command 0 reply.
void FuzzHartIdentity(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::uint8_t responseCode = data[0];
    const std::uint8_t deviceStatus = data[1];
    const Bytes d(data + 2, data + 2 + std::min<std::size_t>(size - 2, 126));

    CMyHartComm comm;
    FUZZ_CHECK(comm.PrepareRequest(0));
    comm.ResetReceiver();
    comm.EnableReception(true);
    const Bytes frame = Frame(0x06, {0x80}, 0, responseCode, deviceStatus, d);
    Feed(comm, Concat({Preambles(5), frame}));
    FUZZ_CHECK(comm.ReceiveOutcome() == kRxFrameGood);
    FUZZ_CHECK(comm.ReceiveBuffer() == frame);
    FUZZ_CHECK(comm.ReplyResponseCode() == responseCode);

    HartReplyStore store;
    store.StoreReply(comm, 0);
    const std::size_t kept = std::min(d.size(), HartReplyStore::kReplyDataSize);
    FUZZ_CHECK(std::equal(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(kept),
                          store.ReplyData().begin()));
    FUZZ_CHECK(store.IdentityRevision() == (kept > 4 ? d[4] : 0));

    comm.ParseIdentity();
    // Past the identity data come the check byte and the cleared rest of the
    // receive buffer: a short reply is decoded from those.
    const auto at = [&](std::size_t i) -> std::uint8_t {
        return i < d.size() ? d[i] : i == d.size() ? frame.back() : 0;
    };
    UniqueAddress expected{};
    if (at(4) == 5 || at(4) == 7) {
        expected = {at(1), at(2), at(9), at(10), at(11)};
        if (expected == UniqueAddress{}) expected.fill(0xFF);
    }
    FUZZ_CHECK(comm.GetUniqueAddress() == expected);
    FUZZ_CHECK(
        comm.PrepareRequest(199) ==
        (expected != UniqueAddress{} && expected != UniqueAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace velmora::fuzz
