#include "hart/LineTime.h"

namespace velmora::hart {

platform::StopBits StopBitsOfCode(int stopBitsCode) {
    switch (stopBitsCode) {
        case 0:
            return platform::StopBits::One;
        case 2:
            return platform::StopBits::Two;
        default:
            return platform::StopBits::OnePointFive;
    }
}

double LineTimeMs(std::size_t count, int baud, int dataBits, int stopBitsCode, int parityCode) {
    if (baud <= 0) return 0.0;
    // Which parity does not matter here, only whether there is a parity bit.
    const platform::LineSettings line{
        baud, dataBits, parityCode != 0 ? platform::Parity::Odd : platform::Parity::None,
        StopBitsOfCode(stopBitsCode)};
    return (static_cast<double>(count) + 0.5) * platform::BitsPerCharacter(line) * 1000.0 / baud;
}

}  // namespace velmora::hart
