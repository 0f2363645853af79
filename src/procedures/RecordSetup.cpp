/*
 * Gathers where board records go and which station and program they come from.
 */
#include "procedures/RecordSetup.h"

#include "platform/Directories.h"
#include "platform/HostName.h"
#include "records/RecordTarget.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigKeys.h"

namespace velmora {

records::RecorderSettings RecorderSettingsFor(const std::string& configPath,
                                              const std::optional<std::string>& target,
                                              const std::string& program) {
    records::RecorderSettings settings;
    settings.localPath = platform::DirectoryPart(configPath) + kRecordFileName;

    // A given target wins even when it is empty: config.ini is then not asked, and the default
    // file stays.
    const std::string named =
        target ? *target : ReadConfigValue(kSectionRecords, kKeyDatabase, configPath);
    // A URL leaves localPath at the default file, so both places are set; a file name replaces
    // that default and sets no shared database.
    if (records::IsPostgresUrl(named))
        settings.sharedUrl = named;
    else if (!named.empty())
        settings.localPath = named;

    settings.origin.station = ReadConfigValue(kSectionRecords, kKeyStation, configPath);
    if (settings.origin.station.empty()) settings.origin.station = platform::HostName();
    settings.origin.program = program;
    settings.origin.version = VELMORA_VERSION;  // the project version, from the build
    return settings;
}

}  // namespace velmora
