/*
 * Cuts one fuzz input into a section, a key, a value and an INI text, then checks that a value set
 * in the text can be found again. The first three fields end at a NUL each, and the text is
 * whatever follows them. The edited text is compared with the one before the edit, so entries that
 * were not set must read the same in both.
 */
#include "settings/IniText.h"

#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "FuzzTargets.h"

namespace velmora::fuzz {
namespace {

// The next NUL-terminated field of the input, or the rest when none is left.
std::string_view NextField(std::string_view& input) {
    const std::size_t nul = input.find('\0');
    const std::string_view field = input.substr(0, nul);
    // Without a NUL the input becomes empty, so the fields after this one are empty too.
    input.remove_prefix(nul == std::string_view::npos ? input.size() : nul + 1);
    return field;
}

// Folds only A to Z, so comm_param equals COMM_PARAM and an entry the edit itself changed is
// skipped below.
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

void FuzzIniText(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view section = NextField(input);
    const std::string_view key = NextField(input);
    const std::string_view value = NextField(input);
    const std::string_view text = input;

    (void)FindIniValue(text, section, key);
    // The lookup above has already run on arbitrary bytes; the write checks need a storable entry.
    if (!IsStorableIniEntry(section, key, value)) return;

    const std::string changed = SetIniValue(text, section, key, value);
    const std::optional<std::string> readBack = FindIniValue(changed, section, key);
    FUZZ_CHECK(readBack.has_value() && *readBack == value);

    // The other entries the tool keeps must not move.
    const std::string_view others[][2] = {
        {"COMM_PARAM", "PROTOCOL"}, {"COMM_PARAM", "COMSTR1"}, {"BMP_FILE", "PATH"}};
    for (const auto& other : others) {
        if (SameAscii(other[0], section) && SameAscii(other[1], key)) continue;
        FUZZ_CHECK(FindIniValue(changed, other[0], other[1]) ==
                   FindIniValue(text, other[0], other[1]));
    }
    // Setting the same value again changes nothing.
    FUZZ_CHECK(SetIniValue(changed, section, key, value) == changed);
}

}  // namespace velmora::fuzz
