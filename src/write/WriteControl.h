// Process-wide state of the write machinery. Each is a single word read and
// written whole by the user-interface thread and a worker, without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora {

struct FormState;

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
    // Never a write's own result: a board whose station (a process of a gang)
    // ended in its middle, recorded by the station's supervisor.
    kResultStationLost = 12,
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

// Enables or disables the input controls, keeping the per-protocol
// exceptions; enabling also disables "停止".
void EnableControls(FormState& form, bool enable);

// How an automatic loop ends, whatever the reason: clears WriteThreadHandle,
// signals StopEvent, and when it ended on its own (a failed board, a HART
// revision error) rather than by RunFlag, enables the controls.
void FinishAutomaticWorker(FormState& form, bool endedOnItsOwn);

}  // namespace velmora
