/*
 * Translates line modes to their names and back, with one table per enum serving both directions
 * through shared templates.
 */
#include "modbus/ModbusLineModes.h"

#include <array>
#include <cctype>
#include <utility>

namespace velmora::modbus {

namespace {

// The size is fixed at two, so a third mode needs a larger array as well as a new row.
template <typename Mode>
using Names = std::array<std::pair<Mode, const char*>, 2>;

constexpr Names<ReplyEndRule> kReplyEndNames{
    {{ReplyEndRule::Gap, "gap"}, {ReplyEndRule::Length, "length"}}};
constexpr Names<RtsKeying> kRtsKeyingNames{
    {{RtsKeying::Hold, "hold"}, {RtsKeying::Driver, "driver"}}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

template <typename Mode>
const char* Name(const Names<Mode>& names, Mode mode) {
    for (const auto& [m, name] : names)
        if (m == mode) return name;
    // Reached only for a value outside the table; the first row then supplies the name, so the
    // result is never null.
    return names.front().second;
}

template <typename Mode>
std::optional<Mode> Named(const Names<Mode>& names, std::string_view text) {
    for (const auto& [mode, name] : names)
        if (SameIgnoringCase(text, name)) return mode;
    return std::nullopt;
}

}  // namespace

const char* NameOf(ReplyEndRule rule) {
    return Name(kReplyEndNames, rule);
}

const char* NameOf(RtsKeying keying) {
    return Name(kRtsKeyingNames, keying);
}

std::optional<ReplyEndRule> ReplyEndRuleNamed(std::string_view name) {
    return Named(kReplyEndNames, name);
}

std::optional<RtsKeying> RtsKeyingNamed(std::string_view name) {
    return Named(kRtsKeyingNames, name);
}

}  // namespace velmora::modbus
