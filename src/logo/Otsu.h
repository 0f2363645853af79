// Otsu's threshold: the brightness that best splits a picture into two
// classes (largest variance between them), and how well it splits it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::logo {

// How many pixels have each brightness 0..255.
using BrightnessHistogram = std::array<double, 256>;

BrightnessHistogram HistogramOf(std::span<const std::uint8_t> brightness);

struct OtsuSplit {
    // The threshold t (1..255) for "a dot where the brightness is below t".
    // Where several splits are equally good (two levels far apart), the
    // middle of them. A picture of one level gives 128.
    int threshold = 128;
    double darkMean = 0.0;   // the mean brightness below t
    double lightMean = 0.0;  // and from t up
    // The variance between the two classes over the picture's variance, 0..1:
    // 1 for a picture of two levels exactly, 0.75 for evenly spread levels
    // (a gradient), 0 for one level.
    double separation = 0.0;
    double variance = 0.0;  // of the whole picture's brightness
};

OtsuSplit SplitOf(const BrightnessHistogram& histogram);

int OtsuThreshold(std::span<const std::uint8_t> brightness);

}  // namespace velmora::logo
