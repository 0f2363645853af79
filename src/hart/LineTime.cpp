#include "hart/LineTime.h"

namespace velmora::hart {

double BitsPerCharacter(int dataBits, int stopBitsCode, int parityCode) {
    double bits = 1.0 + dataBits;
    if (parityCode != 0) bits += 1.0;
    switch (stopBitsCode) {
        case 0:
            bits += 1.0;
            break;
        case 2:
            bits += 2.0;
            break;
        default:
            bits += 1.5;
            break;
    }
    return bits;
}

double LineTimeMs(std::size_t count, int baud, int dataBits, int stopBitsCode, int parityCode) {
    if (baud <= 0) return 0.0;
    return (static_cast<double>(count) + 0.5) *
           BitsPerCharacter(dataBits, stopBitsCode, parityCode) * 1000.0 / baud;
}

}  // namespace velmora::hart
