// config.ini as text: how a profile (INI) file is read and changed, on bytes
// only, with no file access. The rules are those of the Windows profile
// functions that the tool has always used, so a file written on either system
// reads the same on the other:
//   - a line "[name]" opens a section; the lines under it hold "key=value";
//   - section and key names match without regard to ASCII letter case; the
//     first matching section and the first matching key in it count;
//   - white space around names and values is not part of them, and one pair of
//     matching quotes ('...' or "...") around a value is removed on reading;
//   - lines starting with ';', lines without '=' and anything else unknown
//     are no entries, and a change keeps them byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The value of key in section, or nothing when the section or the key is
// missing. A value ends at a NUL byte, as the profile functions' C strings do.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// Whether the entry can be stored so that it reads back: names not empty, not
// padded with white space, and free of line breaks, NUL and the characters
// that would end them ('=' in a key, ']' in a section, a key starting with '['
// or ';'); a value free of line breaks and NUL.
bool IsStorableIniEntry(std::string_view section, std::string_view key, std::string_view value);

// text with key in section set to value. An existing key's line is replaced;
// a new key goes after the last line of its section; a missing section is
// added at the end. Every other byte is kept. A value that the reader would
// trim or unquote is written in double quotes so that it reads back exactly.
// The entry must be storable (IsStorableIniEntry).
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace velmora
