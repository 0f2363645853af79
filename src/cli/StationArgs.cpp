/*
 * Builds one station's arguments in a single pass over the gang's, where each option's StationUse
 * decides whether it is dropped, rewritten for the port or copied. Words the option table does not
 * know are copied, and the station's own options go last.
 */
#include "cli/StationArgs.h"

#include "cli/CliOptionTable.h"
#include "gang/GangSupervisor.h"

namespace velmora {

std::vector<std::string> StationArgs(const std::vector<std::string>& args, int port) {
    const std::string comName = "COM" + std::to_string(port);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const CliOption* option = FindCliOption(name);
        const StationUse use = option != nullptr ? option->station : StationUse::kPassed;
        // The value that follows as an argument of its own.
        const bool valueFollows =
            option != nullptr && option->value == CliValue::kRequired && eq == std::string::npos;
        if (use == StationUse::kOwn) {
            if (valueFollows) ++i;
            continue;
        }
        // For port 3, "--trace=run.txt" becomes "--trace=run-COM3.txt", so stations do not share a
        // file.
        if (use == StationUse::kPerPort && eq != std::string::npos) {
            out.push_back(name + "=" + gang::StationFileName(arg.substr(eq + 1), comName));
            continue;
        }
        out.push_back(arg);
        // The value is copied along with its option, so one that looks like an option is not
        // looked up.
        if (valueFollows && i + 1 < args.size()) out.push_back(args[++i]);
    }
    for (const CliOptionId own : {CliOptionId::kKeepGoing, CliOptionId::kEvents})
        out.emplace_back(CliOptionOf(own).name);
    out.insert(out.end(), {std::string(CliOptionOf(CliOptionId::kPort).name), comName});
    return out;
}

}  // namespace velmora
