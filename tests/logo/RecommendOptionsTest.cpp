// The options chosen from the picture itself, for pictures of known kinds: a
// logo of two levels, scanned text, a photo-like picture, a colour
// illustration dark all over that the fixed threshold of 128 makes a blob,
// light marks on a transparent field; and that each result is legible: the
// dots and the blanks where the picture has its dark and its light parts,
// with the edges where the picture has them.
#include "logo/RecommendOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LogoPictures.h"
#include "logo/ConvertPicture.h"

using namespace velmora;
using namespace velmora::logo;
using namespace velmora::test;

namespace {

std::uint32_t Grey(int v) {
    const auto c = static_cast<std::uint32_t>(std::clamp(v, 0, 255));
    return 0xFF000000u | c << 16 | c << 8 | c;
}

// A repeatable noise of -amount..amount at each pixel, as a camera's or a
// scanner's.
int Noise(int x, int y, int amount) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % static_cast<std::uint32_t>(2 * amount + 1)) - amount;
}

// Paints colour(x, y) over the picture where inside(x, y) covers a pixel,
// its edges mixed by their coverage (4 x 4 samples a pixel) as a drawing
// program's smoothing mixes them.
void PaintOver(RgbaPicture& picture, const std::function<std::uint32_t(int, int)>& colour,
               const std::function<bool(double, double)>& inside) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    covered += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
            if (covered == 0) continue;
            const std::uint32_t c = colour(x, y);
            std::uint8_t* p = picture.rgba.data() + picture.PixelIndex(x, y);
            for (int i = 0; i < 4; ++i) {
                const int shift = i == 3 ? 24 : 16 - 8 * i;  // R, G, B, A
                const int paint = static_cast<int>(c >> shift & 0xFF);
                p[i] =
                    static_cast<std::uint8_t>((paint * covered + p[i] * (16 - covered) + 8) / 16);
            }
        }
    }
}

std::function<std::uint32_t(int, int)> Flat(std::uint32_t colour) {
    return [colour](int, int) { return colour; };
}

std::uint32_t Mixed(std::uint32_t from, std::uint32_t to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    std::uint32_t mixed = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = from >> shift & 0xFF;
        const double b = to >> shift & 0xFF;
        mixed |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return mixed;
}

bool InRing(double x, double y, double cx, double cy, double inner, double outer) {
    const double d = std::hypot(x - cx, y - cy);
    return d >= inner && d < outer;
}

// 400 x 150, fitted exactly into the logo at 0.32: a ring on the left and two
// bars, black on white.
RgbaPicture TwoLevelLogo() {
    RgbaPicture picture = SolidPicture(400, 150, 0xFFFFFF);
    PaintOver(picture, Flat(kOpaqueBlack), [](double x, double y) {
        return InRing(x, y, 75, 75, 35, 60) || (x >= 150 && x < 380 && y >= 30 && y < 75) ||
               (x >= 150 && x < 300 && y >= 95 && y < 120);
    });
    return picture;
}

// 300 x 100: dark lettering on a light tinted field in a white page: three
// flat tones, fitted at 0.427 (rows 2..44).
RgbaPicture ThreeToneLogo() {
    RgbaPicture picture = SolidPicture(300, 100, 0xFFFFFF);
    PaintOver(picture, Flat(0xFFA0AAC0),
              [](double x, double y) { return x >= 20 && x < 280 && y >= 10 && y < 90; });
    PaintOver(picture, Flat(0xFF1E2850),
              [](double x, double y) { return x >= 40 && x < 260 && y >= 40 && y < 60; });
    return picture;
}

// 300 x 100 scanned page: dark strokes on grey paper, with the scanner's
// noise; fitted at 0.427.
RgbaPicture ScannedText() {
    return PaintedPicture(300, 100, [](int x, int y) {
        const bool stroke = (y >= 20 && y < 80 && (x % 40) < 8) || (y >= 45 && y < 53);
        return Grey((stroke ? 45 : 215) + Noise(x, y, 10));
    });
}

// 640 x 480 (fitted at 0.1: 64 x 48 dots, columns 32..95), dark on the left
// to light on the right, in a warm tint, with waves and noise.
RgbaPicture PhotoLike() {
    return PaintedPicture(640, 480, [](int x, int y) {
        const int v =
            25 + 200 * x / 639 + static_cast<int>(18 * std::sin(y / 25.0)) + Noise(x, y, 6);
        const auto c = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
        return 0xFF000000u | c(v + 12) << 16 | c(v) << 8 | c(v - 12);
    });
}

// 480 x 640, portrait (fitted at 0.075: 36 x 48 dots, columns 46..81): a
// night sky over most of it, a disc, hills, a tree trunk and stars, every
// large area darker than 128. Shaded: the sky lightens towards the hills and
// the disc is lit from its upper left.
RgbaPicture ShadedIllustration() {
    RgbaPicture picture = PaintedPicture(
        480, 640, [](int, int y) { return Mixed(0xFF10163C, 0xFF462864, y / 480.0); });
    PaintOver(
        picture,
        [](int x, int y) {
            return Mixed(0xFFEB783C, 0xFF961E28, std::hypot(x - 210, y - 270) / 150);
        },
        [](double x, double y) { return std::hypot(x - 240, y - 300) < 130; });
    PaintOver(picture, Flat(0xFF285A32), [](double x, double y) {
        const double t = x / 480;
        return y > 520 - 200 * t * (1 - t);
    });
    PaintOver(picture, Flat(0xFF193C23),
              [](double x, double y) { return y > 570 + 0.0004 * (x - 300) * (x - 300); });
    PaintOver(picture, Flat(0xFF3C1E14),
              [](double x, double y) { return x >= 300 && x < 330 && y >= 430 && y < 540; });
    PaintOver(picture, Flat(0xFFFADC5A), [](double x, double y) {
        for (const auto& [cx, cy] : {std::pair{80, 90}, {400, 60}, {380, 170}, {60, 250}})
            if (std::hypot(x - cx, y - cy) < 8) return true;
        return false;
    });
    return picture;
}

// The same scene in flat colours: navy sky, red disc, green hill, a yellow
// star. Colourful, but of two brightness levels (about 37 and 108) and a
// few pixels of a third.
RgbaPicture FlatIllustration() {
    RgbaPicture picture = SolidPicture(480, 640, 0x1C2546);
    PaintOver(picture, Flat(0xFFC0392B),
              [](double x, double y) { return std::hypot(x - 240, y - 300) < 130; });
    PaintOver(picture, Flat(0xFF2E7D32), [](double, double y) { return y >= 480; });
    PaintOver(picture, Flat(0xFFF1C40F),
              [](double x, double y) { return std::hypot(x - 80, y - 90) < 25; });
    return picture;
}

// 200 x 100: white bars on a transparent field, a logo made for a dark page.
RgbaPicture LightMarksOnTransparent() {
    RgbaPicture picture = SolidPicture(200, 100, 0, 0);
    PaintOver(picture, Flat(kOpaqueWhite), [](double x, double y) {
        return (y >= 20 && y < 40) || (x >= 80 && x < 120 && y >= 40 && y < 90);
    });
    return picture;
}

// 40 x 100, a black bar across its middle.
RgbaPicture TallBar() {
    return BlackWhitePicture(40, 100, [](int, int y) { return y >= 40 && y < 60; });
}

// A rectangle of the logo and the share of dots it should have.
struct Area {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    double least, most;
};

double DotShare(const ConvertedLogo& logo, const Area& a) {
    int dots = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            dots += DotAt(logo, x, y) ? 1 : 0;
    return static_cast<double>(dots) / ((a.x1 - a.x0) * (a.y1 - a.y0));
}

ConvertOptions Chosen(Scaling scaling, std::optional<int> threshold, Dither dither,
                      Background background = Background::kWhite) {
    ConvertOptions o;
    o.scaling = scaling;
    o.threshold = threshold;
    o.dither = dither;
    o.background = background;
    return o;
}

struct Case {
    const char* name;
    RgbaPicture (*picture)();
    ConvertOptions current;
    PictureKind kind;
    ConvertOptions chosen;
    std::vector<Area> legible;  // in the result with the chosen options
};

ConvertOptions Turned(int rotation, bool invert = false) {
    ConvertOptions o;
    o.rotation = rotation;
    o.invert = invert;
    return o;
}

TEST(RecommendOptionsTest, EachKindOfPictureGetsOptionsThatMakeItLegible) {
    const std::optional<int> otsu;
    const Case cases[] = {
        {"two-level logo",
         TwoLevelLogo,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone),
         {
             {52, 12, 118, 22, 0.95, 1.0},   // the upper bar
             {48, 12, 50, 22, 0.9, 1.0},     // its left edge, inside
             {45, 12, 47, 22, 0.0, 0.1},     // and outside
             {6, 20, 10, 28, 0.95, 1.0},     // the ring
             {19, 19, 29, 29, 0.0, 0.05},    // its hole
             {100, 40, 128, 48, 0.0, 0.05},  // the white field
         }},
        // Not split cleanly in two, but of so few levels that a threshold
        // keeps it crisp.
        {"three-tone logo",
         ThreeToneLogo,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone),
         {
             {20, 20, 108, 27, 0.95, 1.0},  // the lettering
             {20, 10, 108, 16, 0.0, 0.05},  // the field above it
             {0, 10, 7, 40, 0.0, 0.05},     // the page
         }},
        {"scanned text",
         ScannedText,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone),
         {
             {0, 22, 128, 24, 0.95, 1.0},  // the line across
             {5, 12, 16, 19, 0.0, 0.05},   // paper between two strokes
             {0, 12, 3, 19, 0.95, 1.0},    // a stroke
         }},
        {"photo-like",
         PhotoLike,
         {},
         PictureKind::kManyLevel,
         Chosen(Scaling::kFit, 128, Dither::kAtkinson),
         {
             {33, 0, 45, 48, 0.7, 0.95},  // the dark side, in shades
             {58, 0, 70, 48, 0.3, 0.7},   // the middle
             {83, 0, 95, 48, 0.05, 0.3},  // the light side
             {0, 0, 31, 48, 0.0, 0.0},    // the padding
         }},
        {"shaded colour illustration, dark all over",
         ShadedIllustration,
         {},
         PictureKind::kManyLevel,
         Chosen(Scaling::kFit, 128, Dither::kAtkinson),
         {
             {56, 1, 72, 10, 0.8, 1.0},   // the sky
             {59, 18, 69, 27, 0.2, 0.7},  // the disc in it, in shades
         }},
        {"flat colour illustration, dark all over",
         FlatIllustration,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone),
         {
             {56, 1, 80, 10, 0.95, 1.0},   // the sky
             {59, 18, 69, 27, 0.0, 0.05},  // the disc
             {48, 37, 80, 48, 0.0, 0.05},  // the hill
         }},
        {"light marks on a transparent field",
         LightMarksOnTransparent,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone, Background::kBlack),
         {
             {18, 11, 110, 18, 0.0, 0.05},  // the bar across, blank
             {18, 1, 110, 8, 0.95, 1.0},    // the field above it, dots
         }},
        // Rotation and invert are the operator's; turned, the picture fits.
        {"a tall picture turned",
         TallBar,
         Turned(90, true),
         PictureKind::kTwoLevel,
         [] {
             ConvertOptions o = Chosen(Scaling::kOriginal, std::nullopt, Dither::kNone);
             o.rotation = 90;
             o.invert = true;
             return o;
         }(),
         {
             {54, 5, 74, 43, 0.0, 0.05},  // the bar, turned upright and inverted
             {14, 5, 50, 43, 0.95, 1.0},  // the rest of the picture
         }},
        {"a tall picture upright",
         TallBar,
         {},
         PictureKind::kTwoLevel,
         Chosen(Scaling::kFit, otsu, Dither::kNone),
         {{55, 20, 73, 28, 0.95, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaPicture picture = c.picture();
        const Recommendation r = RecommendOptions(picture, c.current);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.options, c.chosen);
        const ConvertedLogo logo = ConvertPicture(picture, r.options);
        for (const Area& a : c.legible) {
            SCOPED_TRACE(std::to_string(a.x0) + "," + std::to_string(a.y0));
            const double share = DotShare(logo, a);
            EXPECT_GE(share, a.least);
            EXPECT_LE(share, a.most);
        }
    }
    // What the fixed threshold of 128 made of the two illustrations: blobs.
    const Area illustration{46, 0, 82, 48, 0, 1};
    for (RgbaPicture (*picture)() : {ShadedIllustration, FlatIllustration})
        EXPECT_GT(DotShare(ConvertPicture(picture(), ConvertOptions{}), illustration), 0.9);
}

}  // namespace
