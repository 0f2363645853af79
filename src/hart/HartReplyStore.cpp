/*
 * Cuts the reply data out of a received frame into a fixed area and, for command 0, takes the
 * revision from it.
 */
#include "hart/HartReplyStore.h"

#include <algorithm>
#include <vector>

namespace velmora::hart {

void HartReplyStore::StoreReply(const CMyHartComm& comm, std::uint8_t command) {
    const std::vector<std::uint8_t> frame = comm.ReceiveBuffer();
    const std::size_t countAt = comm.FrameKindIsLong() ? kLongByteCountAt : kShortByteCountAt;
    const std::size_t dataAt = countAt + 1 + kStatusBytes;
    std::size_t length = 0;
    // The byte count includes the two status bytes: a short frame with count 14 has 12 data bytes
    // from position 6, fewer if the frame ends early.
    if (frame.size() > countAt && frame[countAt] > kStatusBytes && frame.size() > dataAt) {
        length = frame[countAt] - kStatusBytes;
        length = std::min({length, kReplyDataSize, frame.size() - dataAt});
    }
    if (length > 0)
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(dataAt), length,
                    replyData_.begin());
    if (command == 0)
        identityRevision_ = length > kIdentityRevisionAt ? replyData_[kIdentityRevisionAt] : 0;
}

}  // namespace velmora::hart
