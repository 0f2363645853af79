/*
 * Turns typed text into a one-byte address; the cast loses nothing, because the range check caps
 * the number at 247.
 */
#include "procedures/ModbusAddress.h"

#include "settings/WholeNumber.h"

namespace velmora {

std::optional<std::uint8_t> ParseModbusAddress(std::string_view text) {
    const std::optional<std::int64_t> number =
        ParseWholeNumber(text, kModbusAddressMin, kModbusAddressMax);
    if (!number) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

}  // namespace velmora
