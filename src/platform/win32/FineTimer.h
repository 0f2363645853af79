// The system timer's resolution raised to 1 ms for the life of the process,
// so that the waits with a time-out (gaps between bytes, pauses) end on time
// rather than on the next 15.6 ms tick. Internal to src/platform/win32/.
#pragma once

namespace velmora::platform {

void UseFineTimer();

}  // namespace velmora::platform
