// The traffic trace: every frame sent and received on the serial devices, one
// line each, with the time since the trace began (milliseconds, three
// decimals), the device, the direction, the bytes in hex and a short decode.
// Opening and closing a device and its RTS and DTR changes get a line too, and
// so do the ports' notes on how they run the line ("note reply end: length").
//
// A device speaks HART when its requests begin with preambles, else MODBUS;
// received bytes are traced as they arrive and decoded together with those
// before them. A MODBUS reply is read the way the tool reads it: in chunks
// that end after the inter-byte time-out, each scanned on its own for the
// reply to the last request, so a reply taken behind noise shows as taken,
// and one that is not taken says why (cut by a gap, CRC wrong, another
// slave). A device that goes away gets a line of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LineObserver.h"

namespace velmora::trace {

// VELMORA_TRACE=FILE writes the trace of the desktop tool to FILE for the life
// of the program; a station of a gang (velmora-cli --events without --trace)
// writes its own, FILE with "-COMn" before the extension.
inline constexpr const char* kTraceVariable = "VELMORA_TRACE";

// The line a run's trace begins with in its file, which keeps the traces of
// earlier runs above it: the program and the calendar time (UTC) the run's
// trace began, from which the times of the lines below it count.
std::string TraceStartLine(std::string_view program, std::string_view utcTime);

class LineTrace : public platform::LineObserver {
  public:
    // Every line (with its '\n') goes to sink; the trace watches the devices
    // from construction to destruction.
    explicit LineTrace(std::function<void(std::string_view)> sink);
    ~LineTrace() override;
    LineTrace(const LineTrace&) = delete;
    LineTrace& operator=(const LineTrace&) = delete;

    void OnLineEvent(const platform::LineEvent& event) override;

  private:
    struct Device {
        bool hart = false;
        bool requestSeen = false;
        bool lastWasWrite = false;
        std::vector<std::uint8_t> sent;      // the request so far
        std::vector<std::uint8_t> received;  // reply bytes since the request (MODBUS: the chunk)
        std::int64_t lastReadNs = 0;
        bool chunkEnded = false;  // MODBUS: the reader took the bytes so far as one chunk
        bool replyTaken = false;  // MODBUS: the tool has taken its reply to the request
    };

    std::string Decode(Device& device, const platform::LineEvent& event);
    static std::string DecodeModbusRead(Device& device, const platform::LineEvent& event);

    std::function<void(std::string_view)> sink_;
    std::int64_t startNs_;
    std::mutex lock_;
    std::map<std::string, Device> devices_;
};

}  // namespace velmora::trace
