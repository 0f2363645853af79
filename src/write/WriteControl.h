// Process-wide state of the write machinery. Each is a single word read and
// written whole by the user-interface thread and a worker, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora {

// Result code of the last write or of the last picture check.
enum WriteResultCode : std::int32_t {
    kResultNone = 0,
    kResultRequestFailed = 2,
    kResultCommOverflow = 4,
    kResultNotSupported = 5,
    kResultWriteProtected = 6,
    kResultNoIdentification = 9,
    kResultWrongSize = 10,
    kResultNotMonochrome = 11,
};

extern std::atomic<std::int32_t> WriteResult;

}  // namespace velmora
