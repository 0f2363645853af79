/*
 * Builds the bytes of one HART request from its parts. The address masking and the XOR check are
 * steps of their own that the builder calls, and no state is kept between calls.
 */
#include "hart/HartFrame.h"

namespace velmora::hart {

UniqueAddress UniqueAddressAsSent(const UniqueAddress& address) {
    UniqueAddress sent = address;
    // Keeps the low six bits: 0xA6 is sent as 0x26.
    sent[0] = static_cast<std::uint8_t>(sent[0] & ~kAddressFlagBits);
    return sent;
}

std::uint8_t CheckByte(std::span<const std::uint8_t> bytes) {
    std::uint8_t check = 0;
    for (std::uint8_t b : bytes)
        check ^= b;
    return check;
}

std::vector<std::uint8_t> BuildRequestFrame(std::size_t preambleCount, bool longAddress,
                                            std::uint8_t pollingAddress,
                                            const UniqueAddress& uniqueAddress,
                                            std::uint8_t command,
                                            std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> frame(preambleCount, kPreambleByte);
    // The check byte starts at the delimiter; counting an odd number of 0xFF preambles in would
    // flip all its bits.
    const std::size_t start = frame.size();
    if (longAddress) {
        frame.push_back(kLongFrameDelimiter);
        const UniqueAddress sent = UniqueAddressAsSent(uniqueAddress);
        frame.insert(frame.end(), sent.begin(), sent.end());
    } else {
        frame.push_back(kShortFrameDelimiter);
        frame.push_back(pollingAddress);
    }
    frame.push_back(command);
    // The count is a single byte, so data must stay within kMaxRequestData.
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(CheckByte(std::span(frame).subspan(start)));
    return frame;
}

}  // namespace velmora::hart
