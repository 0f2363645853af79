// The warning text of a HART reply: what its response code means for the
// command that was sent, followed by the set bits of the field device status.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::hart {

// The response-code text: some codes mean the same for every command, codes 9
// to 15 depend on the command; empty for codes without a text and for a
// communication error (bit 7 set).
std::string ResponseCodeText(std::uint8_t responseCode, std::uint8_t command);

// The texts of the set device-status bits (0-4 and 7) joined without
// separator; bits 5 and 6 have none.
std::string DeviceStatusText(std::uint8_t deviceStatus);

// The whole warning: the response-code text directly followed by the device
// status text; "警告 -- " in front of a device status text that stands alone;
// empty when neither has a text.
// The trace keeps this one, whatever the language.
std::string ComposeHartWarning(std::uint8_t responseCode, std::uint8_t deviceStatus,
                               std::uint8_t command);

// The same in the current language, for the operator.
std::string ShownHartWarning(std::uint8_t responseCode, std::uint8_t deviceStatus,
                             std::uint8_t command);

}  // namespace velmora::hart
