#include "settings/ConfigFile.h"

#include <mutex>
#include <optional>

#include "platform/Files.h"
#include "settings/ConfigPath.h"
#include "settings/IniText.h"

namespace velmora {
namespace {

// A settings file is a few hundred bytes; anything past this is not one.
constexpr std::size_t kMaxConfigFileBytes = 16 * 1024 * 1024;

// A write reads the file, changes one line and replaces the file. Two writers
// in this process (the window and a worker) would each replace the file with
// their own change and lose the other's: they take turns. Readers need no
// turn, since the file is replaced in one step and each read sees one whole
// file.
std::mutex& WriteTurn() {
    static std::mutex turn;
    return turn;
}

// The file's text: empty when there is none; nullopt when something is there
// that cannot be read as a settings file.
std::optional<platform::SmallFile> ReadSettingsFile(const std::string& path) {
    platform::SmallFile file = platform::ReadSmallFile(path, kMaxConfigFileBytes);
    if (file.status == platform::SmallFile::Status::kUnreadable) return std::nullopt;
    return file;
}

}  // namespace

std::string ReadConfigValue(const std::string& section, const std::string& key,
                            const std::string& path) {
    const std::optional<platform::SmallFile> file = ReadSettingsFile(path);
    if (!file || !file->Read()) return {};
    std::optional<std::string> value = FindIniValue(file->bytes, section, key);
    if (!value) return {};
    if (value->size() > kConfigValueMaxBytes) value->resize(kConfigValueMaxBytes);
    if (*value == "NULL") return {};
    return *value;
}

bool WriteConfigValue(const std::string& section, const std::string& key, const std::string& path,
                      const std::string& value) {
    if (path.empty() || !IsStorableIniEntry(section, key, value)) return false;
    std::lock_guard turn(WriteTurn());
    const std::optional<platform::SmallFile> old = ReadSettingsFile(path);
    if (!old) return false;
    const std::string text = SetIniValue(old->bytes, section, key, value);
    if (old->Read() && text == old->bytes) return true;
    MakeUserConfigDirFor(path);
    return platform::ReplaceFile(path, text).ok();
}

}  // namespace velmora
