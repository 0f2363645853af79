#include "settings/ConfigPath.h"

#include "platform/ExecutableDir.h"

namespace velmora {

ConfigLocation InitConfigPath() {
    ConfigLocation location;
    location.moduleDir = platform::ExecutableDir();
    location.configPath = location.moduleDir + "config.ini";
    return location;
}

}  // namespace velmora
