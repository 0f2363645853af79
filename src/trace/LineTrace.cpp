#include "trace/LineTrace.h"

#include <cstdio>
#include <optional>
#include <span>

#include "hart/HartFrame.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "trace/HartFrameText.h"
#include "trace/ModbusFrameText.h"

namespace velmora::trace {
namespace {

using platform::LineEventKind;

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    char cell[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(cell, sizeof cell, text.empty() ? "%02X" : " %02X", byte);
        text += cell;
    }
    return text;
}

// The device as the operator knows it: the last part of its path ("com1",
// "ttyUSB0", "COM5" of "\\.\COM5").
std::string DeviceName(const std::string& path) {
    const auto slash = path.find_last_of(platform::kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* Direction(LineEventKind kind) {
    switch (kind) {
        case LineEventKind::kOpened:
            return "open";
        case LineEventKind::kClosed:
            return "close";
        case LineEventKind::kRtsOn:
            return "RTS on";
        case LineEventKind::kRtsOff:
            return "RTS off";
        case LineEventKind::kDtrOn:
            return "DTR on";
        case LineEventKind::kDtrOff:
            return "DTR off";
        case LineEventKind::kWritten:
            return "TX";
        case LineEventKind::kRead:
            return "RX";
        case LineEventKind::kNote:
            return "note";
    }
    return "?";
}

// The decode of the reply bytes so far: whole frames, then what is left.
std::string DescribeReceived(std::vector<std::uint8_t>& received, bool hart) {
    const std::span<const std::uint8_t> bytes(received);
    const std::optional<std::size_t> length =
        hart ? HartFrameLength(bytes) : ModbusReplyLength(bytes);
    if (!length || bytes.size() < *length) {
        std::string text = "part of a reply, " + std::to_string(bytes.size());
        if (length) return text + " of " + std::to_string(*length) + " bytes";
        return text + (bytes.size() == 1 ? " byte" : " bytes");
    }
    std::string text = hart ? "HART " + DescribeHartFrame(bytes.first(*length), true)
                            : "MODBUS " + DescribeModbusReply(bytes.first(*length));
    if (bytes.size() > *length)
        text += "; " + std::to_string(bytes.size() - *length) + " bytes more";
    received.clear();
    return text;
}

}  // namespace

LineTrace::LineTrace(std::function<void(std::string_view)> sink)
    : sink_(std::move(sink)), startNs_(platform::MonotonicNs()) {
    platform::AddLineObserver(this);
}

LineTrace::~LineTrace() {
    platform::RemoveLineObserver(this);
}

std::string LineTrace::Decode(Device& device, const platform::LineEvent& event) {
    switch (event.kind) {
        case LineEventKind::kOpened:
            device = Device{};
            return event.path;
        case LineEventKind::kWritten: {
            if (!device.lastWasWrite) device.sent.clear();
            device.lastWasWrite = true;
            device.sent.insert(device.sent.end(), event.bytes.begin(), event.bytes.end());
            device.hart = device.sent.size() >= 2 && device.sent[0] == hart::kPreambleByte &&
                          device.sent[1] == hart::kPreambleByte;
            device.requestSeen = true;
            device.received.clear();
            return device.hart ? "HART " + DescribeHartFrame(device.sent, false)
                               : "MODBUS " + DescribeModbusRequest(device.sent);
        }
        case LineEventKind::kRead:
            device.lastWasWrite = false;
            if (!device.requestSeen) return "before any request";
            device.received.insert(device.received.end(), event.bytes.begin(), event.bytes.end());
            return DescribeReceived(device.received, device.hart);
        case LineEventKind::kNote:
            return std::string(event.note);
        default:
            device.lastWasWrite = false;
            return event.done ? "" : "failed";
    }
}

void LineTrace::OnLineEvent(const platform::LineEvent& event) {
    std::string line;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Device& device = devices_[event.path];
        const std::string decode = Decode(device, event);
        char head[64];
        std::snprintf(head, sizeof head, "%10.3f ", (event.timeNs - startNs_) / 1e6);
        line = head + DeviceName(event.path) + " " + Direction(event.kind);
        if (!event.bytes.empty()) line += " " + HexBytes(event.bytes);
        if (!decode.empty()) line += (event.bytes.empty() ? " " : " | ") + decode;
        line += "\n";
        sink_(line);
    }
}

}  // namespace velmora::trace
