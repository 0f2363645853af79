// velmora-cli --list-ports: the COM ports present and free.
#pragma once

namespace velmora {

// One "COMn<TAB>device" line a port on standard output; returns the exit status.
int RunListPortsCommand();

}  // namespace velmora
