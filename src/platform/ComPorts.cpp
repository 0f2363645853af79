/*
 * Probes the COM numbers in ascending order; the test for keep comes first, so that port is never
 * opened.
 */
#include "platform/ComPorts.h"

namespace velmora::platform {

std::vector<int> ListComPorts(int keep) {
    std::vector<int> ports;
    for (int n = 1; n <= kMaxComNumber; ++n) {
        if (n == keep || ProbeComPort(n).ok()) ports.push_back(n);
    }
    return ports;
}

}  // namespace velmora::platform
