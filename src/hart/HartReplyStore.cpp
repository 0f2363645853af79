#include "hart/HartReplyStore.h"

#include <algorithm>
#include <vector>

namespace velmora::hart {

namespace {
// Frame byte positions (delimiter = 0) of the byte count; the data field
// follows it, and the reply data follows the two status bytes.
constexpr std::size_t kShortByteCountAt = 3;
constexpr std::size_t kLongByteCountAt = 7;
constexpr std::size_t kStatusBytes = 2;
constexpr std::size_t kRevisionAt = 4;
}  // namespace

void HartReplyStore::StoreReply(const CMyHartComm& comm, std::uint8_t command) {
    const std::vector<std::uint8_t> frame = comm.ReceiveBuffer();
    const std::size_t countAt = comm.FrameKindIsLong() ? kLongByteCountAt : kShortByteCountAt;
    const std::size_t dataAt = countAt + 1 + kStatusBytes;
    std::size_t length = 0;
    if (frame.size() > countAt && frame[countAt] > kStatusBytes && frame.size() > dataAt) {
        length = frame[countAt] - kStatusBytes;
        length = std::min({length, kReplyDataSize, frame.size() - dataAt});
    }
    if (length > 0)
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(dataAt), length,
                    replyData_.begin());
    if (command == 0) identityRevision_ = length > kRevisionAt ? replyData_[kRevisionAt] : 0;
}

}  // namespace velmora::hart
