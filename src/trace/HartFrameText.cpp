/*
 * Puts a HART frame into words and works out how long the frame begun by some bytes must be. Both
 * public functions start from ReadLayout, which finds where the fields lie or gives nothing while
 * the header is incomplete. Command and byte count are then read backwards from the end of that
 * header, which works for short and long addresses alike. No state is kept between calls.
 */
#include "trace/HartFrameText.h"

#include <cstdio>

#include "hart/DisplayCommand.h"
#include "hart/HartFrame.h"
#include "hart/HartWarningText.h"
#include "records/Hex.h"

namespace velmora::trace {
namespace {

constexpr std::uint8_t kLongAddressBit = 0x80;
constexpr std::size_t kLongAddressBytes = 5;

struct Layout {
    std::size_t preambles = 0;
    std::size_t addressBytes = 0;
    std::size_t header = 0;  // preambles, delimiter, address, command, byte count
};

std::size_t CountPreambles(std::span<const std::uint8_t> bytes) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] == hart::kPreambleByte)
        ++n;
    return n;
}

std::optional<Layout> ReadLayout(std::span<const std::uint8_t> bytes) {
    Layout layout;
    layout.preambles = CountPreambles(bytes);
    // Nothing but preambles so far, or no bytes: there is no delimiter to read.
    if (layout.preambles >= bytes.size()) return std::nullopt;
    const std::uint8_t delimiter = bytes[layout.preambles];
    layout.addressBytes = delimiter & kLongAddressBit ? kLongAddressBytes : 1;
    // One delimiter byte, the address, then command and byte count. Five preambles and a short
    // address give 5 + 1 + 1 + 2 = 9, so the byte count is at index 8; a long address gives 13.
    layout.header = layout.preambles + 1 + layout.addressBytes + 2;
    if (bytes.size() < layout.header) return std::nullopt;
    return layout;
}

const char* FrameType(std::uint8_t delimiter) {
    // The low three bits alone pick the type, so 0x02 and 0x82, which differ in the address
    // length, are both STX.
    switch (delimiter & 0x07) {
        case 1:
            return "BACK";
        case 2:
            return "STX";
        case 6:
            return "ACK";
        default:
            return "unknown delimiter";
    }
}

std::string Hex(std::uint8_t byte) {
    return records::HexOf(std::span(&byte, 1), records::HexCase::kUpper);
}

}  // namespace

std::optional<std::size_t> HartFrameLength(std::span<const std::uint8_t> start) {
    const std::optional<Layout> layout = ReadLayout(start);
    if (!layout) return std::nullopt;
    // The last 1 is the check byte: a header of 9 and a byte count of 0 make 10.
    return layout->header + start[layout->header - 1] + 1;
}

std::string DescribeHartFrame(std::span<const std::uint8_t> frame, bool fromDevice) {
    const std::optional<Layout> layout = ReadLayout(frame);
    if (!layout) return "no HART frame";
    const std::size_t d = layout->preambles;
    const std::uint8_t delimiter = frame[d];
    std::string text = std::to_string(layout->preambles) + " preambles, " + FrameType(delimiter) +
                       " 0x" + Hex(delimiter) + ", ";
    if (layout->addressBytes == 1) {
        text += "polling address " + std::to_string(frame[d + 1] & 0x3F);
    } else {
        text += "unique address";
        for (std::size_t i = 0; i < kLongAddressBytes; ++i)
            text += " " + Hex(frame[d + 1 + i]);
    }
    const std::uint8_t command = frame[layout->header - 2];
    const std::size_t count = frame[layout->header - 1];
    text += ", command " + std::to_string(command) + ", byte count " + std::to_string(count);

    const std::size_t length = layout->header + count + 1;
    // The fields above lie in the header and can be named even for a cut frame. From here on the
    // data and the check byte are read, so the whole frame must be there.
    if (frame.size() < length) return text + ", cut short";
    if (command == hart::kCommandDisplay) {
        // A reply carries the request's first bytes after its two status bytes.
        const std::size_t statusBytes = fromDevice ? hart::kStatusBytes : 0;
        const auto data = frame.subspan(layout->header, count);
        if (data.size() >= statusBytes + hart::kLogoBlockHeaderBytes &&
            data[statusBytes] == hart::kLogoBlockLead[0] &&
            data[statusBytes + 1] == hart::kLogoBlockLead[1])
            text += ", block offset " +
                    std::to_string(data[statusBytes + 2] << 8 | data[statusBytes + 3]);
    }
    if (fromDevice && count >= 2) {
        const std::uint8_t responseCode = frame[layout->header];
        const std::uint8_t deviceStatus = frame[layout->header + 1];
        text += ", response code " + std::to_string(responseCode) + ", device status 0x" +
                Hex(deviceStatus);
        const std::string warning = hart::ComposeHartWarning(responseCode, deviceStatus, command);
        if (!warning.empty()) text += " \"" + warning + "\"";
    }
    // The check runs from the delimiter to the last byte before the check byte, without the
    // preambles: with 5 preambles and a length of 10, the 4 bytes from index 5.
    const std::uint8_t check = hart::CheckByte(frame.subspan(d, length - 1 - d));
    if (check != frame[length - 1]) text += ", check byte wrong";
    return text;
}

}  // namespace velmora::trace
