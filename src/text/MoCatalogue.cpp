/*
 * Reads a compiled gettext catalogue from memory and looks up translations in it. Parse learns the
 * byte order from the first word, walks the two string tables side by side and sorts the pairs by
 * original, which Find needs for its binary search. One entry outside the bytes rejects the whole
 * catalogue.
 */
#include "text/MoCatalogue.h"

#include <algorithm>
#include <cstdint>

namespace velmora::text {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

struct MoReader {
    std::string_view bytes;
    bool swapped = false;

    std::optional<std::uint32_t> Word(std::size_t at) const {
        // Compares at first, so the subtraction cannot wrap.
        if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Builds the value by shifts, so the host's own byte order does not matter.
            const auto byte = static_cast<std::uint8_t>(bytes[at + (swapped ? 3 - i : i)]);
            value |= static_cast<std::uint32_t>(byte) << (8 * i);
        }
        return value;
    }

    // Entry i of the string table at offset: its length and offset, checked.
    std::optional<std::string_view> Text(std::uint32_t table, std::uint32_t i) const {
        // Widened before multiplying: in 32 bits, entry 0x20000000 times 8 would wrap to 0.
        const std::size_t at = std::size_t{table} + std::size_t{i} * 8;
        const auto length = Word(at);
        const auto offset = Word(at + 4);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length)
            return std::nullopt;
        return bytes.substr(*offset, *length);
    }
};

}  // namespace

std::optional<MoCatalogue> MoCatalogue::Parse(std::string_view bytes) {
    MoReader reader{bytes};
    const auto magic = reader.Word(0);
    if (!magic || (*magic != kMagic && *magic != kMagicSwapped)) return std::nullopt;
    // The first word was read low byte first; a big-endian file therefore shows the swapped
    // number.
    reader.swapped = *magic == kMagicSwapped;
    const auto count = reader.Word(8);
    const auto originals = reader.Word(12);
    const auto translations = reader.Word(16);
    if (!count || !originals || !translations) return std::nullopt;
    MoCatalogue catalogue;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = reader.Text(*originals, i);
        const auto translation = reader.Text(*translations, i);
        if (!original || !translation) return std::nullopt;
        // The empty original carries the catalogue's header, not a text.
        if (original->empty()) continue;
        catalogue.pairs_.emplace_back(*original, *translation);
    }
    std::sort(catalogue.pairs_.begin(), catalogue.pairs_.end());
    return catalogue;
}

std::optional<std::string_view> MoCatalogue::Find(std::string_view original) const {
    const auto at = std::lower_bound(
        pairs_.begin(), pairs_.end(), original,
        [](const auto& pair, std::string_view wanted) { return pair.first < wanted; });
    // lower_bound gives the first original not below the wanted one, which may be a different
    // text.
    if (at == pairs_.end() || at->first != original) return std::nullopt;
    return at->second;
}

}  // namespace velmora::text
