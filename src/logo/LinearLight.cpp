/*
 * Converts to linear light through tables that already hold the luminance weights, and back to
 * sRGB by formula.
 */
#include "logo/LinearLight.h"

#include <array>
#include <cmath>

namespace velmora::logo {
namespace {

struct LinearTables {
    // Each channel's share of the luminance.
    std::array<float, 256> red{}, green{}, blue{};
    LinearTables() {
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            red[v] = static_cast<float>(0.2126 * l);
            green[v] = static_cast<float>(0.7152 * l);
            blue[v] = static_cast<float>(0.0722 * l);
        }
    }
};

const LinearTables& Tables() {
    // Built on the first call and shared from then on; C++ makes the initialization of a local
    // static thread-safe.
    static const LinearTables tables;
    return tables;
}

}  // namespace

float LuminanceOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const LinearTables& t = Tables();
    return t.red[red] + t.green[green] + t.blue[blue];
}

int SrgbOfLinear(float linear) {
    // Clamping first keeps the result within 0..255; linear 0.5 gives 188.
    const double l = linear <= 0.0f ? 0.0 : linear >= 1.0f ? 1.0 : static_cast<double>(linear);
    const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(c * 255.0));
}

}  // namespace velmora::logo
