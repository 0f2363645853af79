/*
 * Turns picture bytes into planes of premultiplied light and alpha, and reorients such planes.
 * ReducedPlane sums pixels into blocks and then divides by the block's pixel count; OrientedPlane
 * walks the output and asks SourceOf which pixel of the input to copy.
 */
#include "logo/LightPlane.h"

#include <algorithm>

#include "logo/LinearLight.h"

namespace velmora::logo {

// Old contents are cleared too; ReducedPlane relies on the zeros because it adds into them.
void LightPlane::Resize(int w, int h) {
    width = w;
    height = h;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    light.assign(n, 0.0f);
    alpha.assign(n, 0.0f);
}

LightPlane ReducedPlane(const RgbaPicture& picture, int factor) {
    LightPlane plane;
    if (picture.Empty()) return plane;
    // Limited to the shorter side and to at least 1, so that w and h are never 0 and the divisions
    // stay valid.
    factor = std::max(1, std::min({factor, picture.width, picture.height}));
    const int w = picture.width / factor;
    const int h = picture.height / factor;
    plane.Resize(w, h);
    for (int y = 0; y < picture.height; ++y) {
        // The remainder joins the last block: with height 10 and factor 3, h is 3 and row 9 goes
        // to block 2 instead of 3.
        const int ry = std::min(y / factor, h - 1);
        const std::uint8_t* p = picture.rgba.data() + picture.PixelIndex(0, y);
        float* light = plane.light.data() + plane.Index(0, ry);
        float* alpha = plane.alpha.data() + plane.Index(0, ry);
        for (int x = 0; x < picture.width; ++x, p += 4) {
            const int rx = std::min(x / factor, w - 1);
            const float a = p[3] * (1.0f / 255.0f);
            light[rx] += LuminanceOf(p[0], p[1], p[2]) * a;
            alpha[rx] += a;
        }
    }
    // At factor 1 each block is a single pixel, so its sum is already the average.
    if (factor == 1) return plane;
    // Each block holds factor x factor pixels, the last of a row or column
    // the remainder too.
    auto blockSide = [factor](int index, int count, int whole) {
        // For whole 10 and factor 3 the sides are 3, 3 and 4.
        return index < count - 1 ? factor : whole - factor * (count - 1);
    };
    for (int ry = 0; ry < h; ++ry) {
        const int rows = blockSide(ry, h, picture.height);
        for (int rx = 0; rx < w; ++rx) {
            const float pixels = static_cast<float>(rows * blockSide(rx, w, picture.width));
            plane.light[plane.Index(rx, ry)] /= pixels;
            plane.alpha[plane.Index(rx, ry)] /= pixels;
        }
    }
    return plane;
}

// Works backwards from output to source, so the mirroring, which comes last, is undone first and
// in the rotated size. For a 4 x 2 picture turned by 90, output (0, 0) comes from (0, 1), the
// bottom left corner. A rotation other than 90, 180 or 270 counts as none.
SourcePixel SourceOf(int x, int y, int width, int height, int rotation, bool mirrorHorizontal,
                     bool mirrorVertical) {
    const bool turned = rotation == 90 || rotation == 270;
    const int w = turned ? height : width;  // the size after rotation
    const int h = turned ? width : height;
    if (mirrorHorizontal) x = w - 1 - x;
    if (mirrorVertical) y = h - 1 - y;
    switch (rotation) {
        case 90:
            return {y, height - 1 - x};
        case 180:
            return {width - 1 - x, height - 1 - y};
        case 270:
            return {width - 1 - y, x};
        default:
            return {x, y};
    }
}

LightPlane OrientedPlane(const LightPlane& plane, int rotation, bool mirrorHorizontal,
                         bool mirrorVertical) {
    if (rotation == 0 && !mirrorHorizontal && !mirrorVertical) return plane;
    const bool turned = rotation == 90 || rotation == 270;
    LightPlane out;
    out.Resize(turned ? plane.height : plane.width, turned ? plane.width : plane.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const SourcePixel s = SourceOf(x, y, plane.width, plane.height, rotation,
                                           mirrorHorizontal, mirrorVertical);
            out.light[out.Index(x, y)] = plane.light[plane.Index(s.x, s.y)];
            out.alpha[out.Index(x, y)] = plane.alpha[plane.Index(s.x, s.y)];
        }
    }
    return out;
}

}  // namespace velmora::logo
