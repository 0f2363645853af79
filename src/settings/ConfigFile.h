// config.ini (settings/ConfigPath.h says where): the only access to the tool's saved
// choices. A missing file, section or key, or a file that cannot be read,
// reads as empty text; each caller then takes its default.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Longest value a read returns; longer values are cut to this many bytes.
inline constexpr std::size_t kConfigValueMaxBytes = 1023;

// The value of key in section of the file at path. Empty when it is missing,
// and also when the stored value is the text "NULL" (the marker the profile
// reader returns for a missing key). Values come back byte for byte as
// written, Chinese paths and backslashes included.
std::string ReadConfigValue(const std::string& section, const std::string& key,
                            const std::string& path);

// Stores value under key in section, creating the file and the section when
// they are missing (and the user's configuration directory, the first time:
// ConfigPath.h) and keeping every other line. The new file replaces the old
// one in one step (written beside it, then renamed over it), so a crash leaves
// either the old file or the new one. False, with nothing changed, when the
// file cannot be read or written or the entry cannot be stored (a line break
// or NUL in it).
bool WriteConfigValue(const std::string& section, const std::string& key, const std::string& path,
                      const std::string& value);

}  // namespace velmora
