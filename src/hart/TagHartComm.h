// The HART object of the tool: the HART master whose reply-status
// notification composes a warning text from every reply's status bytes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "hart/MyHartComm.h"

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

  private:
    mutable std::mutex warningLock_;
    std::string lastWarning_;
};

}  // namespace velmora::hart
