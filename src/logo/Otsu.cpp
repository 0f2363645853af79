#include "logo/Otsu.h"

#include <array>

namespace velmora::logo {

int OtsuThreshold(std::span<const std::uint8_t> brightness) {
    std::array<double, 256> histogram{};
    for (std::uint8_t v : brightness)
        histogram[v] += 1.0;
    const double total = static_cast<double>(brightness.size());
    double sumAll = 0.0;
    for (int v = 0; v < 256; ++v)
        sumAll += v * histogram[v];

    // Class 0 is the brightness up to and including split, class 1 above it.
    std::array<double, 255> between{};
    double best = 0.0;
    double weight0 = 0.0;
    double sum0 = 0.0;
    for (int split = 0; split < 255; ++split) {
        weight0 += histogram[split];
        sum0 += split * histogram[split];
        const double weight1 = total - weight0;
        if (weight0 <= 0.0 || weight1 <= 0.0) continue;
        const double mean0 = sum0 / weight0;
        const double mean1 = (sumAll - sum0) / weight1;
        between[split] = weight0 * weight1 * (mean0 - mean1) * (mean0 - mean1);
        if (between[split] > best) best = between[split];
    }
    if (best <= 0.0) return 128;
    int first = -1;
    int last = -1;
    for (int split = 0; split < 255; ++split) {
        if (between[split] >= best * (1.0 - 1e-12)) {
            if (first < 0) first = split;
            last = split;
        }
    }
    return (first + last) / 2 + 1;
}

}  // namespace velmora::logo
