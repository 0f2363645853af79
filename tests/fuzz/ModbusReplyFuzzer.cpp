/*
 * Hands each libFuzzer input unchanged to the Modbus reply checks.
 */
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::FuzzModbusReply(data, size);
    return 0;
}
