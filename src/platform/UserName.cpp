/*
 * Takes the first non-empty value among three environment variables, passing over one set to
 * nothing.
 */
#include "platform/UserName.h"

#include <cstdlib>

namespace velmora::platform {

std::string UserName() {
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return {};
}

}  // namespace velmora::platform
