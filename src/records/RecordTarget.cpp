#include "records/RecordTarget.h"

namespace velmora::records {

bool IsPostgresUrl(const std::string& target) {
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

std::string MaskedTarget(const std::string& target) {
    if (!IsPostgresUrl(target)) return target;
    std::string masked = target;
    // postgresql://user:secret@host/db
    const std::size_t authority = masked.find("://") + 3;
    const std::size_t end = masked.find_first_of("/?", authority);
    const std::size_t at = masked.rfind('@', end == std::string::npos ? masked.size() : end);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = masked.find(':', authority);
        if (colon != std::string::npos && colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (std::size_t key = masked.find("password="); key != std::string::npos;
         key = masked.find("password=", key + 1)) {
        if (key == 0 || (masked[key - 1] != '?' && masked[key - 1] != '&')) continue;
        const std::size_t value = key + 9;
        const std::size_t stop = masked.find('&', value);
        masked.replace(value, (stop == std::string::npos ? masked.size() : stop) - value, "***");
    }
    return masked;
}

}  // namespace velmora::records
