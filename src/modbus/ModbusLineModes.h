// The two ways the MODBUS line can be run, each with the names that config.ini
// and the command line use for it.
//
// Reply end: "gap", the default, takes a reply as complete once the line has
// been silent for the inter-byte time-out (60 ms); "length" as soon as the
// bytes received since the request hold a reply frame whose length follows
// from its function (or exception) byte, with a right CRC, from our slave.
// Bytes that hold no such frame still wait for the silence, so both rules give
// every reply the same verdict; "length" only saves the wait.
//
// RTS keying: "hold", the default, raises RTS around each request from the
// tool and holds it 0.6 character past the last stop bit; "driver" has the
// serial driver's RS-485 mode key RTS (on while sending, off after, no
// delays), where the driver offers it.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::modbus {

enum class ReplyEndRule { Gap, Length };
enum class RtsKeying { Hold, Driver };

struct ModbusLineModes {
    ReplyEndRule replyEnd = ReplyEndRule::Gap;
    RtsKeying rtsKeying = RtsKeying::Hold;
};

// "gap", "length"; "hold", "driver".
const char* NameOf(ReplyEndRule rule);
const char* NameOf(RtsKeying keying);

// The mode a name (in any case) stands for; nothing for any other text.
std::optional<ReplyEndRule> ReplyEndRuleNamed(std::string_view name);
std::optional<RtsKeying> RtsKeyingNamed(std::string_view name);

}  // namespace velmora::modbus
