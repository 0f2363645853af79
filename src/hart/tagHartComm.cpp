/*
 * Turns a reply's status bytes into the operator's warning and keeps the latest one under a lock.
 */
#include "hart/tagHartComm.h"

#include "hart/HartWarningText.h"

namespace velmora::hart {

tagHartComm::~tagHartComm() {
    // Done here because lastWarning_ and its lock are already gone when the base destructor runs.
    Close();
}

void tagHartComm::OnReplyStatus(std::uint8_t responseCode, std::uint8_t deviceStatus) {
    std::string text = ShownHartWarning(responseCode, deviceStatus, Command());
    std::lock_guard guard(warningLock_);
    lastWarning_ = std::move(text);
}

std::string tagHartComm::LastWarning() const {
    std::lock_guard guard(warningLock_);
    return lastWarning_;
}

}  // namespace velmora::hart
