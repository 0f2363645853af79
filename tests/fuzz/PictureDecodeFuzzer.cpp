/*
 * Hands each libFuzzer input unchanged to the picture decode checks.
 */
#include "PictureFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::FuzzPictureDecode(data, size);
    return 0;
}
