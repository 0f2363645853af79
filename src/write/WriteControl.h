// Process-wide state of the write machinery. Each is a single word read and
// written whole by the user-interface thread and a worker, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora {

namespace platform {
class ManualResetEvent;
class Thread;
}  // namespace platform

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

// The automatic worker keeps going while this is non-zero.
extern std::atomic<std::int32_t> RunFlag;

// The automatic worker while it runs; null when none runs. Set by the
// automatic-write command, cleared by the worker itself as it ends.
extern std::atomic<platform::Thread*> WriteThreadHandle;

// Set by the automatic worker when it ends (slot 0; manual reset). Reset by
// the automatic-write command and by the wait for the worker.
platform::ManualResetEvent& StopEvent(int slot);

}  // namespace velmora
