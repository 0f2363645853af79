/*
 * Gives the machine's host name, or an empty string on failure.
 */
#include "platform/HostName.h"

#include <limits.h>
#include <unistd.h>

namespace velmora::platform {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is kept out of the call and stays zero, so the name is terminated even when
    // cut.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace velmora::platform
