#include "write/WriteControl.h"

namespace velmora {

std::atomic<std::int32_t> WriteResult{kResultNone};

}  // namespace velmora
