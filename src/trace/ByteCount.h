// "1 byte", "5 bytes": how the trace counts bytes in its decodes.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::trace {

inline std::string ByteCount(std::size_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace velmora::trace
