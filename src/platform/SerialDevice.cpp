#include "platform/SerialDevice.h"

namespace velmora::platform {

DeviceWait SerialDevice::Wait(bool forWrite, std::initializer_list<const ManualResetEvent*> events,
                              int timeoutMs, int* eventIndex) const {
    return WaitReadOrWrite(!forWrite, forWrite, events, timeoutMs, eventIndex, nullptr, nullptr);
}

double BitsPerCharacter(const LineSettings& settings) {
    double bits = 1.0 + settings.dataBits;
    if (settings.parity != Parity::None) bits += 1.0;
    switch (settings.stopBits) {
        case StopBits::One:
            bits += 1.0;
            break;
        case StopBits::OnePointFive:
            bits += 1.5;
            break;
        case StopBits::Two:
            bits += 2.0;
            break;
    }
    return bits;
}

}  // namespace velmora::platform
