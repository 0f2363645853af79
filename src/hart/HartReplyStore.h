// What the write procedures keep of the last successful HART reply: its reply
// data (the data field after the two status bytes) and, from an identity
// reply, the device's universal command revision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hart/CMyHartComm.h"

namespace velmora::hart {

class HartReplyStore {
  public:
    static constexpr std::size_t kReplyDataSize = 120;

    // Copies the reply data of the frame in comm's receive buffer (at most
    // 120 bytes, no more than the frame carries; the rest of the area keeps
    // its bytes) and decodes it: for command 0 the revision is reply data
    // byte 4, or 0 when the reply is too short to carry it.
    void StoreReply(const CMyHartComm& comm, std::uint8_t command);

    const std::array<std::uint8_t, kReplyDataSize>& ReplyData() const { return replyData_; }
    std::uint8_t IdentityRevision() const { return identityRevision_; }

  private:
    std::array<std::uint8_t, kReplyDataSize> replyData_{};
    std::uint8_t identityRevision_ = 0;
};

}  // namespace velmora::hart
