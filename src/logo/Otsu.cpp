/*
 * Counts brightness levels into a histogram and searches the splits for the largest variance
 * between the classes on either side. SplitOf gathers the totals first, so that one pass can
 * derive the upper class from the lower; a second pass finds the range of equally good splits,
 * whose middle sets the threshold. OtsuThreshold chains both steps and returns 128 for empty
 * input.
 */
#include "logo/Otsu.h"

#include <algorithm>

namespace velmora::logo {

BrightnessHistogram HistogramOf(std::span<const std::uint8_t> brightness) {
    BrightnessHistogram histogram{};
    for (std::uint8_t v : brightness)
        histogram[v] += 1.0;
    return histogram;
}

OtsuSplit SplitOf(const BrightnessHistogram& histogram) {
    double total = 0.0;
    double sumAll = 0.0;
    double squaresAll = 0.0;
    for (int v = 0; v < 256; ++v) {
        total += histogram[v];
        sumAll += v * histogram[v];
        squaresAll += static_cast<double>(v) * v * histogram[v];
    }

    // Class 0 is the brightness up to and including split, class 1 above it.
    std::array<double, 255> between{};
    double best = 0.0;
    double weight0 = 0.0;
    double sum0 = 0.0;
    for (int split = 0; split < 255; ++split) {
        weight0 += histogram[split];
        sum0 += split * histogram[split];
        const double weight1 = total - weight0;
        // An empty class has no mean; its split stays at 0 and cannot win.
        if (weight0 <= 0.0 || weight1 <= 0.0) continue;
        const double mean0 = sum0 / weight0;
        const double mean1 = (sumAll - sum0) / weight1;
        between[split] = weight0 * weight1 * (mean0 - mean1) * (mean0 - mean1);
        if (between[split] > best) best = between[split];
    }
    OtsuSplit result;
    if (total > 0.0)
        result.variance = std::max(0.0, squaresAll / total - (sumAll / total) * (sumAll / total));
    // One level or no pixels: returning here keeps threshold 128 and avoids dividing by an empty
    // class below.
    if (best <= 0.0) {
        result.darkMean = result.lightMean = total > 0.0 ? sumAll / total : 0.0;
        return result;
    }
    int first = -1;
    int last = -1;
    for (int split = 0; split < 255; ++split) {
        if (between[split] >= best * (1.0 - 1e-12)) {
            if (first < 0) first = split;
            last = split;
        }
    }
    // Levels 10 and 200 alone tie over splits 10..199, giving 209 / 2 + 1 = 105; the 1 turns "up
    // to split" into "below threshold".
    result.threshold = (first + last) / 2 + 1;
    double weight = 0.0;
    double sum = 0.0;
    for (int v = 0; v < result.threshold; ++v) {
        weight += histogram[v];
        sum += v * histogram[v];
    }
    result.darkMean = sum / weight;
    result.lightMean = (sumAll - sum) / (total - weight);
    // The variance between the classes per pixel is best / total².
    result.separation = result.variance > 0.0 ? best / (total * total) / result.variance : 0.0;
    return result;
}

int OtsuThreshold(std::span<const std::uint8_t> brightness) {
    return SplitOf(HistogramOf(brightness)).threshold;
}

}  // namespace velmora::logo
