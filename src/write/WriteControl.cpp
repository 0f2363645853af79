#include "write/WriteControl.h"

#include "platform/ManualResetEvent.h"
#include "platform/Thread.h"

namespace velmora {

std::atomic<std::int32_t> WriteResult{kResultNone};
std::atomic<std::int32_t> RunFlag{0};
std::atomic<platform::Thread*> WriteThreadHandle{nullptr};

platform::ManualResetEvent& StopEvent(int /*slot: there is only slot 0*/) {
    static platform::ManualResetEvent event;
    return event;
}

}  // namespace velmora
