#pragma once

#include <string>

namespace velmora {

// Where the settings live: the executable's directory (with its trailing '/',
// empty when the system cannot tell, so that the file is then looked up in
// the current directory) and config.ini in it.
struct ConfigLocation {
    std::string moduleDir;
    std::string configPath;
};

ConfigLocation InitConfigPath();

}  // namespace velmora
