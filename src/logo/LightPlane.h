// A picture in linear light with its alpha: for each pixel the luminance
// times the alpha (premultiplied) and the alpha, so that averages over areas
// weigh each pixel by how much of it is there.
#pragma once

#include <cstddef>
#include <vector>

#include "logo/RgbaPicture.h"

namespace velmora::logo {

struct LightPlane {
    int width = 0;
    int height = 0;
    std::vector<float> light;  // luminance x alpha, 0..1
    std::vector<float> alpha;  // 0..1

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
    void Resize(int w, int h);
};

// The picture averaged over blocks of factor x factor pixels (the last block
// of a row or column takes the remainder), in linear light.
LightPlane ReducedPlane(const RgbaPicture& picture, int factor);

// The plane rotated clockwise by rotation degrees, then mirrored.
LightPlane OrientedPlane(const LightPlane& plane, int rotation, bool mirrorHorizontal,
                         bool mirrorVertical);

// Where the pixel (x, y) of a picture of width x height, rotated and mirrored,
// comes from in the picture.
struct SourcePixel {
    int x = 0;
    int y = 0;
};
SourcePixel SourceOf(int x, int y, int width, int height, int rotation, bool mirrorHorizontal,
                     bool mirrorVertical);

}  // namespace velmora::logo
