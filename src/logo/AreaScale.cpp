#include "logo/AreaScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "write/LogoFrame.h"

namespace velmora::logo {
namespace {

// The source pixels that one target pixel covers, with their weights
// (summing to 1).
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// For target positions 0..size-1 of a scale from sourceSize to targetSize,
// only those in [from, to).
std::vector<Span> SpansOf(int sourceSize, int targetSize, int from, int to) {
    std::vector<Span> spans;
    const double step = static_cast<double>(sourceSize) / targetSize;
    for (int t = from; t < to; ++t) {
        const double begin = t * step;
        const double end = begin + step;
        Span span;
        span.first = static_cast<int>(std::floor(begin));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = span.first; s <= last; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            span.weights.push_back(static_cast<float>(std::max(0.0, covered) / step));
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

}  // namespace

LightPlane ScaledIntoLogo(const LightPlane& picture, const Placement& placement) {
    LightPlane out;
    out.Resize(kLogoWidth, kLogoHeight);
    if (picture.width <= 0 || picture.height <= 0 || placement.width <= 0 || placement.height <= 0)
        return out;
    // The part of the scaled picture that lies inside the logo.
    const int x0 = std::max(0, -placement.left);
    const int x1 = std::min(placement.width, kLogoWidth - placement.left);
    const int y0 = std::max(0, -placement.top);
    const int y1 = std::min(placement.height, kLogoHeight - placement.top);
    if (x0 >= x1 || y0 >= y1) return out;
    const std::vector<Span> columns = SpansOf(picture.width, placement.width, x0, x1);
    const std::vector<Span> rows = SpansOf(picture.height, placement.height, y0, y1);

    // Row by row of the result: each source row it covers is reduced across
    // (the visible columns only) and added in with the row's weight, so that
    // memory stays one row whatever the picture's shape.
    const int across = x1 - x0;
    std::vector<float> rowLight(static_cast<std::size_t>(across));
    std::vector<float> rowAlpha(static_cast<std::size_t>(across));
    for (int j = 0; j < y1 - y0; ++j) {
        const Span& rowSpan = rows[static_cast<std::size_t>(j)];
        std::fill(rowLight.begin(), rowLight.end(), 0.0f);
        std::fill(rowAlpha.begin(), rowAlpha.end(), 0.0f);
        for (std::size_t k = 0; k < rowSpan.weights.size(); ++k) {
            const int sy = rowSpan.first + static_cast<int>(k);
            const float* srcLight = picture.light.data() + picture.Index(0, sy);
            const float* srcAlpha = picture.alpha.data() + picture.Index(0, sy);
            for (int i = 0; i < across; ++i) {
                const Span& span = columns[static_cast<std::size_t>(i)];
                float sumLight = 0.0f;
                float sumAlpha = 0.0f;
                for (std::size_t c = 0; c < span.weights.size(); ++c) {
                    sumLight += span.weights[c] * srcLight[span.first + static_cast<int>(c)];
                    sumAlpha += span.weights[c] * srcAlpha[span.first + static_cast<int>(c)];
                }
                rowLight[static_cast<std::size_t>(i)] += rowSpan.weights[k] * sumLight;
                rowAlpha[static_cast<std::size_t>(i)] += rowSpan.weights[k] * sumAlpha;
            }
        }
        const int ty = placement.top + y0 + j;
        for (int i = 0; i < across; ++i) {
            const std::size_t to = out.Index(placement.left + x0 + i, ty);
            out.light[to] = rowLight[static_cast<std::size_t>(i)];
            out.alpha[to] = std::min(1.0f, rowAlpha[static_cast<std::size_t>(i)]);
        }
    }
    return out;
}

}  // namespace velmora::logo
