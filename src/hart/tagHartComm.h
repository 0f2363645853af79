// The HART object of the tool: the HART master whose reply-status
// notification composes a warning text from every reply's status bytes, and
// which keeps what the write procedures take from the last successful reply.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "hart/CMyHartComm.h"
#include "hart/HartReplyStore.h"

namespace velmora::hart {

class tagHartComm : public CMyHartComm {
  public:
    tagHartComm() = default;
    ~tagHartComm() override;

    // Composes the warning of the reply (HartWarningText.h) and keeps it.
    void OnReplyStatus(std::uint8_t responseCode, std::uint8_t deviceStatus) override;

    // The warning of the last reply evaluated (empty when it had none), for a
    // front end that wants to show it. Safe from any thread.
    std::string LastWarning() const;

    // Called by the write procedures after each successful SendCommand:
    // keeps the reply data and, for command 0, the device's revision.
    void StoreReply(std::uint8_t command) { replies_.StoreReply(*this, command); }
    const std::array<std::uint8_t, HartReplyStore::kReplyDataSize>& ReplyData() const {
        return replies_.ReplyData();
    }
    // The universal command revision of the last device that answered command 0.
    std::uint8_t IdentityRevision() const { return replies_.IdentityRevision(); }

  private:
    HartReplyStore replies_;
    mutable std::mutex warningLock_;
    std::string lastWarning_;
};

}  // namespace velmora::hart
