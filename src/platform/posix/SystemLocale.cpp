/*
 * Finds the locale name for messages: LC_ALL wins over LC_MESSAGES, then LANG, with empty values
 * skipped.
 */
#include "platform/SystemLocale.h"

#include <cstdlib>

namespace velmora::platform {

std::string SystemLocaleName() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

}  // namespace velmora::platform
