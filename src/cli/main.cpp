// velmora-cli: the write procedures of the desktop tool without a window,
// and the commands beside them. main() only chooses the command.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/JobCommand.h"
#include "cli/ListPortsCommand.h"
#include "cli/PictureCommand.h"
#include "cli/RecordsCommand.h"
#include "cli/WriteCommand.h"
#include "settings/ConfigPath.h"
#include "settings/LanguageSetting.h"
#include "write/ExitStatus.h"

using namespace velmora;

// The first test that matches decides the command, so the order of the tests is their precedence.
int main(int argc, char** argv) {
    // Drops argv[0], so argc must be at least 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Picture commands are recognised from the raw arguments, before ParseCliOptions could reject
    // them as a usage error.
    if (IsPictureCommand(args)) {
        return RunPictureCommand(args,
                                 [&args](const std::string& path, const logo::ConvertOptions&) {
                                     return ReadPictureOrHandOver(path, args);
                                 });
    }
    std::string error;
    const auto parsed = ParseCliOptions(args, error);
    if (!parsed) return UsageError(error);
    const ConfigLocation location = InitConfigPath();
    // Must come before the help texts and the commands below, which are to speak the chosen
    // language; it needs the configuration path, hence the step before it.
    text::SetLanguage(ChosenLanguage(parsed->language, location.configPath));
    if (parsed->help) {
        std::fputs(CliUsage().c_str(), stdout);
        std::fputs(PictureUsage().c_str(), stdout);
        std::fputs(
            SettingsUsage(location.configPath, location.configDir == location.moduleDir).c_str(),
            stdout);
        return ExitCode(ExitStatus::kDone);
    }
    // A job command wins over listing ports, and that over listing records; a board is written
    // only when none of them was asked for.
    if (parsed->jobCommand != CliOptions::JobCommand::kNone) return RunJobCommand(*parsed);
    if (parsed->listPorts) return RunListPortsCommand();
    if (parsed->listRecords) return RunRecordsCommand(*parsed, location.configPath);
    return RunWriteCommand(*parsed, args, location);
}
