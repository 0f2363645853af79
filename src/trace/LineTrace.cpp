/*
 * Turns the events of the serial devices into lines of text for a sink. OnLineEvent takes the
 * lock, finds the device's state by its path and has Decode update that state and word the event.
 * Writes build up the request and choose HART or MODBUS; reads are then decoded against that
 * request, so the events must come in the order they happened. The end of a read gives no line and
 * only marks the chunk as ended for the next MODBUS read.
 */
#include "trace/LineTrace.h"
#include "trace/ByteCount.h"

#include <cstdio>
#include <optional>
#include <span>

#include "hart/HartFrame.h"
#include "modbus/ModbusReplyScan.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "records/Hex.h"
#include "trace/HartFrameText.h"
#include "trace/ModbusFrameText.h"

namespace velmora::trace {
namespace {

using platform::LineEventKind;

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
        case LineEventKind::kGone:
            return "gone";
        case LineEventKind::kNote:
            return "note";
        case LineEventKind::kReadEnd:
            return "";
    }
    return "?";
}

// The decode of the HART reply bytes so far: a whole frame, then what is left.
std::string DescribeHartReceived(std::vector<std::uint8_t>& received) {
    const std::span<const std::uint8_t> bytes(received);
    const std::optional<std::size_t> length = HartFrameLength(bytes);
    // Without a length the header itself is incomplete, so the text can give only the bytes
    // received and no total.
    if (!length || bytes.size() < *length) {
        if (length)
            return "part of a reply, " + std::to_string(bytes.size()) + " of " + ByteCount(*length);
        return "part of a reply, " + ByteCount(bytes.size());
    }
    std::string text = "HART " + DescribeHartFrame(bytes.first(*length), true);
    if (bytes.size() > *length) text += "; " + ByteCount(bytes.size() - *length) + " more";
    // Cleared last, because bytes is a view of received. The bytes counted as "more" are dropped
    // too, so the next read is decoded as the start of a new frame.
    received.clear();
    return text;
}

}  // namespace

std::string TraceStartLine(std::string_view program, std::string_view utcTime) {
    std::string line = "==== ";
    line += program;
    line += " trace started ";
    line += utcTime;
    line += " (times below: ms since this line) ====\n";
    return line;
}

LineTrace::LineTrace(std::function<void(std::string_view)> sink)
    : sink_(std::move(sink)), startNs_(platform::MonotonicNs()) {
    // Registered after the members are initialised, since an event needs the sink, the start time,
    // the lock and the map.
    platform::AddLineObserver(this);
}

LineTrace::~LineTrace() {
    // The body of a destructor runs before the members are destroyed, so they still exist while
    // the observer is being removed.
    platform::RemoveLineObserver(this);
}

std::string LineTrace::Decode(Device& device, const platform::LineEvent& event) {
    switch (event.kind) {
        case LineEventKind::kOpened:
            // Opening forgets the earlier session; a read before the next write then shows as
            // "before any request".
            device = Device{};
            return event.path;
        case LineEventKind::kWritten: {
            // Writes with no read, RTS or DTR change between them are pieces of one request.
            // Pieces of 3 and 5 bytes give a second line that decodes all 8.
            if (!device.lastWasWrite) device.sent.clear();
            device.lastWasWrite = true;
            device.sent.insert(device.sent.end(), event.bytes.begin(), event.bytes.end());
            // Judged again at each write over the whole request so far. A single preamble byte is
            // not enough, so a first piece of one byte is described as MODBUS.
            device.hart = device.sent.size() >= 2 && device.sent[0] == hart::kPreambleByte &&
                          device.sent[1] == hart::kPreambleByte;
            device.requestSeen = true;
            device.received.clear();
            device.chunkEnded = false;
            device.replyTaken = false;
            return device.hart ? "HART " + DescribeHartFrame(device.sent, false)
                               : "MODBUS " + DescribeModbusRequest(device.sent);
        }
        case LineEventKind::kRead:
            device.lastWasWrite = false;
            if (!device.requestSeen) return "before any request";
            if (!device.hart) return DecodeModbusRead(device, event);
            device.received.insert(device.received.end(), event.bytes.begin(), event.bytes.end());
            return DescribeHartReceived(device.received);
        case LineEventKind::kGone:
            device.lastWasWrite = false;
            return "(the device went away: unplugged, or hung up)";
        case LineEventKind::kNote:
            // A note leaves lastWasWrite alone, so it does not split a request written in pieces.
            return std::string(event.note);
        case LineEventKind::kReadEnd:
            device.chunkEnded = true;
            return "";
        default:
            // Closing and RTS or DTR changes come here; the next write after one starts a new
            // request.
            device.lastWasWrite = false;
            return event.done ? "" : "failed";
    }
}

std::string LineTrace::DecodeModbusRead(Device& device, const platform::LineEvent& event) {
    // The reader ended the chunk (by a silence longer than the inter-byte
    // time-out, or at the reply's length): the tool looks for the reply in
    // the next chunk alone. The reader's word counts, not the times of the
    // reads here, which a busy machine can stretch.
    std::string gap;
    // Taken before lastReadNs moves on to this read. It only fills in the text of the gap and does
    // not decide whether the chunk ended.
    const std::int64_t silenceNs = event.timeNs - device.lastReadNs;
    const bool chunkEnded = device.chunkEnded;
    // The mark concerns the bytes before this read, so it is used up here even when received is
    // empty.
    device.chunkEnded = false;
    if (!device.received.empty() && chunkEnded) {
        // After a taken reply, what received holds is left-over bytes, which are dropped without a
        // word about a gap.
        if (!device.replyTaken) {
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.0f", silenceNs / 1e6);
            gap = std::string("gap of ") + ms + " ms, over the " +
                  std::to_string(modbus::kModbusInterByteTimeoutMs) + " ms completion time: the " +
                  ByteCount(device.received.size()) + " before are not taken; ";
        }
        device.received.clear();
    }
    device.lastReadNs = event.timeNs;
    device.received.insert(device.received.end(), event.bytes.begin(), event.bytes.end());
    // This holds until the next write resets replyTaken; later bytes are counted but not scanned
    // for another reply.
    if (device.replyTaken) return "after the reply, " + ByteCount(device.received.size());
    const ChunkText chunk = DescribeModbusChunk(device.sent, device.received);
    if (chunk.taken) {
        device.replyTaken = true;
        // Empties the reply out, so that the count of bytes after it starts from zero.
        device.received.clear();
    }
    return gap + chunk.text;
}

void LineTrace::OnLineEvent(const platform::LineEvent& event) {
    std::string line;
    {
        // The sink is called under this lock, which keeps lines from several threads whole and in
        // order. The sink must therefore not raise a line event itself: the mutex is not
        // recursive.
        std::lock_guard<std::mutex> guard(lock_);
        Device& device = devices_[event.path];
        // Must run before the return below, because it is Decode that records the end of the
        // chunk.
        const std::string decode = Decode(device, event);
        if (event.kind == LineEventKind::kReadEnd) return;  // shown by the next read, if at all
        char head[64];
        // Nanoseconds to milliseconds: 1234567890 ns after the start shows as 1234.568, padded on
        // the left to ten characters.
        std::snprintf(head, sizeof head, "%10.3f ", (event.timeNs - startNs_) / 1e6);
        line = head + DeviceName(event.path) + " " + Direction(event.kind);
        if (!event.bytes.empty())
            line += " " + records::HexOf(event.bytes, records::HexCase::kUpper, " ");
        if (!decode.empty()) line += (event.bytes.empty() ? " " : " | ") + decode;
        line += "\n";
        sink_(line);
    }
}

}  // namespace velmora::trace
