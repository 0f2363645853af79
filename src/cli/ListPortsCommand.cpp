/*
 * Prints one line for each port number that ListComPorts gives; with none it prints nothing and
 * still succeeds.
 */
#include "cli/ListPortsCommand.h"

#include <cstdio>

#include "platform/ComPorts.h"
#include "write/ExitStatus.h"

namespace velmora {

int RunListPortsCommand() {
    for (int n : platform::ListComPorts())
        std::printf("COM%d\t%s\n", n, platform::ComDevicePath(n).c_str());
    return ExitCode(ExitStatus::kDone);
}

}  // namespace velmora
