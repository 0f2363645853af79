/*
 * Decides for each pixel whether it becomes a dot. Error diffusion works on a float copy of the
 * brightness, which Diffused changes as it scans, so a decision depends on those made before it.
 * The plain threshold and the Bayer matrix judge each pixel by itself. DotsOf picks the path, and
 * each path returns the dots row by row.
 */
#include "logo/Dithering.h"

#include <cstddef>

namespace velmora::logo {

const std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

struct Share {
    int dx;
    int dy;
    float part;
};

// The offsets point only to the right or to lower rows, so error never reaches a pixel already
// decided.
constexpr Share kFloydSteinberg[] = {
    {1, 0, 7.0f / 16}, {-1, 1, 3.0f / 16}, {0, 1, 5.0f / 16}, {1, 1, 1.0f / 16}};
// Atkinson passes on only six eighths of the error, which keeps flat areas clean.
constexpr Share kAtkinson[] = {{1, 0, 1.0f / 8}, {2, 0, 1.0f / 8}, {-1, 1, 1.0f / 8},
                               {0, 1, 1.0f / 8}, {1, 1, 1.0f / 8}, {0, 2, 1.0f / 8}};

template <std::size_t N>
std::vector<bool> Diffused(std::span<const std::uint8_t> brightness, int width, int height,
                           int threshold, const Share (&shares)[N]) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<float> value(brightness.begin(), brightness.end());
    std::vector<bool> dots(n);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            const bool dot = value[at] < static_cast<float>(threshold);
            dots[at] = dot;
            // At threshold 128, brightness 100 makes a dot with error 100, of which
            // Floyd–Steinberg adds 43.75 to the right neighbour; brightness 200 stays blank and
            // passes on shares of -55.
            const float error = value[at] - (dot ? 0.0f : 255.0f);
            for (const Share& share : shares) {
                const int nx = x + share.dx;
                const int ny = y + share.dy;
                // Shares past the sides or the bottom are dropped; ny needs no lower check because
                // dy is never negative.
                if (nx < 0 || nx >= width || ny >= height) continue;
                value[static_cast<std::size_t>(ny * width + nx)] += error * share.part;
            }
        }
    }
    return dots;
}

}  // namespace

std::vector<bool> DotsOf(std::span<const std::uint8_t> brightness, int width, int height,
                         int threshold, Dither dither) {
    switch (dither) {
        case Dither::kFloydSteinberg:
            return Diffused(brightness, width, height, threshold, kFloydSteinberg);
        case Dither::kAtkinson:
            return Diffused(brightness, width, height, threshold, kAtkinson);
        default:
            break;
    }
    std::vector<bool> dots(brightness.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            if (dither == Dither::kBayer) {
                // The matrix cell's level, (m + 0.5) * 4 in 0..255, with the
                // threshold moving all levels together.
                const int level = (kBayer8[y % 8][x % 8] * 2 + 1) * 2;
                // The sum is an int, so it may go below 0 or above 255 without wrapping. At
                // threshold 128, matrix cell 0 has level 2 and gives a dot only for brightness 0
                // and 1.
                dots[at] = brightness[at] + 128 - threshold < level;
            } else {
                dots[at] = brightness[at] < threshold;
            }
        }
    }
    return dots;
}

}  // namespace velmora::logo
