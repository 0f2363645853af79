/*
 * Converts small computed pictures whose 128 x 48 logo can be worked out by hand and checks the
 * dots that come back. Where a pattern is expected, it is written as a function of x and y, and
 * FirstDotMismatch returns an empty text if the logo agrees; DotCount serves where all, none or a
 * share of the dots is expected. A LogoConversion reused for many options is held against a fresh
 * ConvertPicture for each, and DrawingSize is checked by its numbers alone.
 */
#include "logo/ConvertPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogoPictures.h"
#include "logo/LogoConversion.h"
#include "logo/Otsu.h"

using namespace velmora;
using namespace velmora::logo;
using namespace velmora::test;

namespace {

ConvertOptions With(Scaling scaling) {
    ConvertOptions options;
    options.scaling = scaling;
    return options;
}

// Black and white squares of block x block pixels, black at the top left.
bool Checker(int x, int y, int blockX, int blockY) {
    // Integer division numbers the squares, and an even sum of column and row is black: with
    // squares of 8, (7, 0) is black, (8, 0) white and (8, 8) black again. It needs coordinates of
    // zero or more, as division rounds towards zero.
    return (x / blockX + y / blockY) % 2 == 0;
}

struct BlockCase {
    const char* name;
    int width, height;   // the picture
    int blockX, blockY;  // its squares
    Scaling scaling;
    int logoX, logoY;  // the squares' size in the logo
};

// Each case scales its squares to a whole number of dots, so their edges fall between dots and the
// logo can be foretold exactly. Quartered, 512 x 192 becomes 128 x 48 and squares of 8 become 2.
TEST(ConvertPictureTest, SolidBlocksScaleByWholeFactorsExactly) {
    const BlockCase cases[] = {
        {"halved", 256, 96, 2, 2, Scaling::kFit, 1, 1},
        {"quartered", 512, 192, 8, 8, Scaling::kFit, 2, 2},
        {"by ten", 1280, 480, 10, 10, Scaling::kAuto, 1, 1},
        {"doubled", 64, 24, 2, 2, Scaling::kFit, 4, 4},
        {"stretched 1 x 2", 128, 96, 4, 8, Scaling::kStretch, 4, 4},
        {"stretched 4 x 1", 32, 48, 1, 2, Scaling::kStretch, 4, 2},
        {"filled", 128, 128, 16, 16, Scaling::kFill, 16, 16},
        // Large enough to be reduced (by 3) before it is scaled.
        {"reduced first", 2048, 768, 16, 16, Scaling::kFit, 1, 1},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaPicture picture = BlackWhitePicture(
            c.width, c.height, [&](int x, int y) { return Checker(x, y, c.blockX, c.blockY); });
        const ConvertedLogo logo = ConvertPicture(picture, With(c.scaling));
        // Fill of 128 x 128 keeps rows 40..87: the checker shifted by 40.
        const int shiftY = c.scaling == Scaling::kFill ? 40 : 0;
        EXPECT_EQ(FirstDotMismatch(
                      logo, [&](int x, int y) { return Checker(x, y + shiftY, c.logoX, c.logoY); }),
                  "");
    }
}

TEST(ConvertPictureTest, LargePicturesAreAveragedNotSampled) {
    // Single-pixel black and white stripes reduced tenfold are a flat grey of
    // half the light (sRGB 188), not stripes or black.
    const RgbaPicture stripes = BlackWhitePicture(1280, 480, [](int x, int) { return x % 2 == 0; });
    ConvertOptions options = With(Scaling::kFit);
    // The two thresholds lie 8 either side of 188. An average of the stored values 0 and 255 would
    // be near 128 and give dots at 180 already.
    options.threshold = 180;
    EXPECT_EQ(DotCount(ConvertPicture(stripes, options)), 0);
    options.threshold = 196;
    EXPECT_EQ(DotCount(ConvertPicture(stripes, options)), 128 * 48);
}

TEST(ConvertPictureTest, GreyKeepsItsValueAndColoursTheirLuminance) {
    // A dot where the brightness is below the threshold: a picture of
    // brightness b has no dots at threshold b and all dots at b + 1.
    auto expectBrightness = [](std::uint32_t rgb, int brightness) {
        SCOPED_TRACE(rgb);
        const RgbaPicture picture = SolidPicture(128, 48, rgb);
        ConvertOptions options;
        options.threshold = brightness;
        EXPECT_EQ(DotCount(ConvertPicture(picture, options)), 0);
        // White has no brightness above it to use as a threshold, so for 255 only the absence of
        // dots is checked.
        if (brightness == 255) return;
        options.threshold = brightness + 1;
        EXPECT_EQ(DotCount(ConvertPicture(picture, options)), 128 * 48);
    };
    // The factor copies the grey into red, green and blue: 60 becomes 0x3C3C3C. Equal channels
    // must come back as the same value, with no rounding loss at any of the 256 levels.
    for (int grey = 0; grey <= 255; ++grey)
        expectBrightness(static_cast<std::uint32_t>(grey * 0x010101), grey);
    // The weight is turned back into an sRGB value: 0.2126 of full light encodes to about 0.4985,
    // and times 255 that is 127. Weighting the stored values instead would give 54.
    expectBrightness(0xFF0000, 127);  // 0.2126 in linear light
    expectBrightness(0x00FF00, 220);  // 0.7152
    expectBrightness(0x0000FF, 76);   // 0.0722
}

struct OrientationCase {
    int rotation;
    bool mirrorH, mirrorV;
    int width, height;  // of the turned picture
    int dotX, dotY;     // where the top-left pixel went in it
};

TEST(ConvertPictureTest, RotationThenMirrorMovesTheCornerWhereExpected) {
    // A 4 x 2 picture with its top-left pixel black (stretched, each pixel
    // becomes a whole block of the logo either way round).
    const RgbaPicture picture =
        BlackWhitePicture(4, 2, [](int x, int y) { return x == 0 && y == 0; });
    // Rotation is clockwise: 90 degrees takes the top-left pixel to the top right, (1, 0). A
    // horizontal mirror after it gives (0, 0); done before the rotation it would end at (1, 3), so
    // the combined cases pin the order.
    const OrientationCase cases[] = {
        {0, false, false, 4, 2, 0, 0},   {90, false, false, 2, 4, 1, 0},
        {180, false, false, 4, 2, 3, 1}, {270, false, false, 2, 4, 0, 3},
        {0, true, false, 4, 2, 3, 0},    {0, false, true, 4, 2, 0, 1},
        {90, true, false, 2, 4, 0, 0},   {90, false, true, 2, 4, 1, 3},
        {270, true, true, 2, 4, 1, 0},
    };
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + (c.mirrorH ? " h" : "") +
                     (c.mirrorV ? " v" : ""));
        // Original size shows the single pixel in its place; stretching shows that the scale is
        // worked out from the turned size.
        for (Scaling scaling : {Scaling::kOriginal, Scaling::kStretch}) {
            ConvertOptions options = With(scaling);
            options.rotation = c.rotation;
            options.mirrorHorizontal = c.mirrorH;
            options.mirrorVertical = c.mirrorV;
            const ConvertedLogo logo = ConvertPicture(picture, options);
            if (scaling == Scaling::kOriginal) {
                const int left = (128 - c.width) / 2;
                const int top = (48 - c.height) / 2;
                EXPECT_EQ(FirstDotMismatch(logo,
                                           [&](int x, int y) {
                                               return x == left + c.dotX && y == top + c.dotY;
                                           }),
                          "");
            } else {
                // Stretched, the pixel becomes a block of the logo.
                const int bw = 128 / c.width;
                const int bh = 48 / c.height;
                EXPECT_EQ(
                    FirstDotMismatch(
                        logo, [&](int x, int y) { return x / bw == c.dotX && y / bh == c.dotY; }),
                    "");
            }
        }
    }
}

// The patterns are plain function pointers, so the lambdas in the table can capture nothing.
struct PlacementCase {
    const char* name;
    int width, height;
    bool (*black)(int x, int y);
    ConvertOptions options;
    bool (*expected)(int x, int y);
};

ConvertOptions Options(Scaling scaling, Background background = Background::kWhite,
                       bool invert = false) {
    ConvertOptions options = With(scaling);
    options.background = background;
    options.invert = invert;
    return options;
}

// Padding or cropping is split evenly between opposite sides. Fitted, 64 x 64 takes the smaller
// factor, 48 / 64, and starts at (128 - 48) / 2 = 40; the 10 x 4 picture starts at column 59 and
// row 22. In the cropping cases only the pixels to be kept are black, so a crop one row or column
// off leaves a gap in the dots.
TEST(ConvertPictureTest, PaddingAndCroppingOfEachScaling) {
    const PlacementCase cases[] = {
        // 64 x 64 black fits as a 48 x 48 square in the middle.
        {"fit pads with white", 64, 64, [](int, int) { return true; }, Options(Scaling::kFit),
         [](int x, int) { return x >= 40 && x < 88; }},
        {"fit pads with black", 64, 64, [](int, int) { return false; },
         Options(Scaling::kFit, Background::kBlack), [](int x, int) { return x < 40 || x >= 88; }},
        {"invert takes in the padding", 64, 64, [](int, int) { return true; },
         Options(Scaling::kFit, Background::kWhite, true),
         [](int x, int) { return x < 40 || x >= 88; }},
        // 64 x 64 filled is 128 x 128, rows 40..87 kept: source rows 20..43.
        {"fill keeps the middle rows", 64, 64, [](int, int y) { return y >= 20 && y < 44; },
         Options(Scaling::kFill), [](int, int) { return true; }},
        // 200 x 10 at original size: columns 36..163, rows 19..28.
        {"original crops the middle columns", 200, 10,
         [](int x, int) { return x >= 36 && x < 164; }, Options(Scaling::kOriginal),
         [](int, int y) { return y >= 19 && y < 29; }},
        {"original pads a small picture", 10, 4, [](int, int) { return true; },
         Options(Scaling::kOriginal),
         [](int x, int y) { return x >= 59 && x < 69 && y >= 22 && y < 26; }},
        {"auto keeps a small picture's size", 10, 4, [](int, int) { return true; },
         Options(Scaling::kAuto),
         [](int x, int y) { return x >= 59 && x < 69 && y >= 22 && y < 26; }},
        // 256 x 48 is too large: fit, 128 x 24 at rows 12..35.
        {"auto fits a large picture", 256, 48, [](int, int) { return true; },
         Options(Scaling::kAuto), [](int, int y) { return y >= 12 && y < 36; }},
        {"stretch covers all", 16, 16, [](int, int) { return true; }, Options(Scaling::kStretch),
         [](int, int) { return true; }},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertedLogo logo =
            ConvertPicture(BlackWhitePicture(c.width, c.height, c.black), c.options);
        EXPECT_EQ(FirstDotMismatch(logo, c.expected), "");
    }
}

TEST(ConvertPictureTest, TransparentPixelsTakeTheBackground) {
    struct Case {
        // The top byte is alpha. At zero the colour under it must not show: 0x00FFFFFF on black is
        // all dots although its colour is white.
        std::uint32_t colour;
        Background background;
        int dots;
    } cases[] = {
        {0x00000000, Background::kWhite, 0},        {0x00000000, Background::kBlack, 128 * 48},
        {0x00FFFFFF, Background::kBlack, 128 * 48}, {0xFF000000, Background::kWhite, 128 * 48},
        {0xFFFFFFFF, Background::kBlack, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // 32 x 12 fits by a factor of 4 to the full 128 x 48, so no padding adds to the count.
        const RgbaPicture picture = PaintedPicture(32, 12, [&](int, int) { return c.colour; });
        EXPECT_EQ(DotCount(ConvertPicture(picture, Options(Scaling::kFit, c.background))), c.dots);
    }
    // Half-transparent black over white is half the light: sRGB 187.
    const RgbaPicture half = PaintedPicture(128, 48, [](int, int) { return 0x80000000u; });
    // Alpha 0x80 is 128 of 255, which lets 127 / 255 of the light through, 187.2 as an sRGB value.
    // The two thresholds pin it to 187; blending stored values would give 127. The default
    // background is relied on to be white.
    ConvertOptions options;
    options.threshold = 187;
    EXPECT_EQ(DotCount(ConvertPicture(half, options)), 0);
    options.threshold = 188;
    EXPECT_EQ(DotCount(ConvertPicture(half, options)), 128 * 48);
}

TEST(ConvertPictureTest, HalfGreyDithersToHalfTheDots) {
    const RgbaPicture grey = SolidPicture(128, 48, 0x808080);
    for (Dither dither : {Dither::kFloydSteinberg, Dither::kAtkinson, Dither::kBayer}) {
        SCOPED_TRACE(static_cast<int>(dither));
        ConvertOptions options;
        options.dither = dither;
        const double share = DotCount(ConvertPicture(grey, options)) / (128.0 * 48.0);
        // The grey of 128 counts as half by its stored value; by its light, about 0.22, it would
        // need far more dots. The tolerance of 0.02 is 122 dots of 6144.
        EXPECT_NEAR(share, 0.5, 0.02);
    }
}

TEST(ConvertPictureTest, BayerGivesTheOrderedPatternExactly) {
    // The classic 8 x 8 matrix; a cell is a dot where the brightness is below
    // its level (m + 0.5) * 4.
    constexpr int kMatrix[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // The levels run from 2 to 254, so greys 0 and 1 give dots in all cells and 255 in none. At
    // 64, the cells of 16 and up are dots, 48 of each 64.
    for (int grey : {0, 1, 64, 128, 200, 255}) {
        SCOPED_TRACE(grey);
        ConvertOptions options;
        options.dither = Dither::kBayer;
        const ConvertedLogo logo = ConvertPicture(
            SolidPicture(128, 48, static_cast<std::uint32_t>(grey * 0x010101)), options);
        EXPECT_EQ(FirstDotMismatch(
                      logo, [&](int x, int y) { return grey < kMatrix[y % 8][x % 8] * 4 + 2; }),
                  "");
    }
    // At half grey the pattern is a checkerboard.
    ConvertOptions options;
    options.dither = Dither::kBayer;
    // 128 lies below the levels of cells 32 to 63 (130 and up), and in the matrix these are the
    // places where x + y is odd.
    EXPECT_EQ(FirstDotMismatch(ConvertPicture(SolidPicture(128, 48, 0x808080), options),
                               [](int x, int y) { return (x + y) % 2 == 1; }),
              "");
}

TEST(ConvertPictureTest, OtsuSplitsTwoLevelsBetweenThem) {
    const RgbaPicture twoLevels =
        PaintedPicture(128, 48, [](int x, int) { return x < 40 ? 0xFF3C3C3Cu : 0xFFC8C8C8u; });
    ConvertOptions options;
    options.threshold.reset();
    const ConvertedLogo logo = ConvertPicture(twoLevels, options);
    // A dot needs a brightness below the threshold, so 60 must be under it, while 200 may equal it
    // and stay white.
    EXPECT_GT(logo.threshold, 60);
    EXPECT_LE(logo.threshold, 200);
    EXPECT_EQ(FirstDotMismatch(logo, [](int x, int) { return x < 40; }), "");
    // How well the split splits: two levels wholly, an even ramp three
    // quarters of its variance.
    BrightnessHistogram ramp{};
    // An even ramp splits into 0..127 and 128..255, whose means lie 64 from the middle. 64 squared
    // is 4096 of a total variance of 5461, so the share is 0.75. In the other histogram each group
    // is a single level, with no spread left, hence 1.
    ramp.fill(1.0);
    EXPECT_NEAR(SplitOf(BrightnessHistogram{{0, 0, 0, 5, 0, 9}}).separation, 1.0, 1e-9);
    EXPECT_NEAR(SplitOf(ramp).separation, 0.75, 0.001);
    EXPECT_EQ(SplitOf(ramp).threshold, 128);
    // The padding of a fitted picture is not part of the split.
    const RgbaPicture nearWhite =
        PaintedPicture(48, 48, [](int x, int) { return x < 24 ? 0xFFC0C0C0u : 0xFFF0F0F0u; });
    // The threshold is still unset from above. The picture lands in columns 40 to 87, so its
    // darker left half is 40 to 63.
    options.scaling = Scaling::kFit;
    EXPECT_EQ(FirstDotMismatch(ConvertPicture(nearWhite, options),
                               [](int x, int) { return x >= 40 && x < 64; }),
              "");
}

TEST(ConvertPictureTest, OneConversionFollowsEveryChangeOfOptions) {
    // A picture with something in every corner, converted with one option
    // changed after another: the kept stages never leak into a later result.
    const RgbaPicture picture = PaintedPicture(300, 170, [](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>((x * 7 + y * 13) % 256);
        return 0xFF000000u | v << 16 | ((x * y) % 256) << 8 | (y < 20 ? 0xFFu : 0u);
    });
    LogoConversion conversion(picture);
    ConvertOptions options;
    std::vector<ConvertOptions> steps;
    options.scaling = Scaling::kFill;
    steps.push_back(options);
    options.rotation = 90;
    steps.push_back(options);
    options.dither = Dither::kFloydSteinberg;
    steps.push_back(options);
    options.mirrorHorizontal = true;
    steps.push_back(options);
    options.scaling = Scaling::kOriginal;
    steps.push_back(options);
    options.threshold.reset();
    steps.push_back(options);
    options.scaling = Scaling::kStretch;
    options.background = Background::kBlack;
    steps.push_back(options);
    options.rotation = 0;
    options.invert = true;
    steps.push_back(options);
    // Back to the defaults after everything else, so that a turned, inverted or stretched stage
    // still held would show.
    options = ConvertOptions{};
    steps.push_back(options);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const ConvertedLogo kept = conversion.Convert(steps[i]);
        const ConvertedLogo fresh = ConvertPicture(picture, steps[i]);
        EXPECT_EQ(kept.bits, fresh.bits);
        EXPECT_EQ(kept.frame, fresh.frame);
        EXPECT_EQ(kept.threshold, fresh.threshold);
    }
}

TEST(ConvertPictureTest, AnEmptyPictureIsTheBackgroundAlone) {
    // With no width or height there is nothing to scale, and the whole logo is padding.
    EXPECT_EQ(DotCount(ConvertPicture(RgbaPicture{}, ConvertOptions{})), 0);
    EXPECT_EQ(DotCount(ConvertPicture(RgbaPicture{}, Options(Scaling::kFit, Background::kBlack))),
              128 * 48);
}

TEST(DrawingSizeTest, APictureDrawnAtItsDrawingSizeIsTakenAtScaleOne) {
    struct Case {
        int width, height;
        ConvertOptions options;
        PictureSize expected;
    };
    ConvertOptions turned = With(Scaling::kFit);
    turned.rotation = 90;
    // Sizes are given for the picture before it is turned. 300 x 100 at 90 degrees is 100 x 300,
    // fitted by 48 / 300 to 16 x 48, so it is to be drawn as 48 x 16. Unturned, 128 / 300 makes
    // the height 42.7, rounded to 43.
    const Case cases[] = {
        {100, 100, With(Scaling::kFit), {48, 48}},
        {100, 100, With(Scaling::kFill), {128, 128}},
        {100, 100, With(Scaling::kStretch), {128, 48}},
        {100, 100, With(Scaling::kOriginal), {100, 100}},
        {100, 40, With(Scaling::kAuto), {100, 40}},
        {300, 100, With(Scaling::kAuto), {128, 43}},
        {300, 100, turned, {48, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PictureSize size = DrawingSize(c.width, c.height, c.options);
        EXPECT_EQ(size, c.expected);
        // Drawn at that size, the picture needs no more scaling.
        EXPECT_EQ(DrawingSize(size.width, size.height, c.options), size);
    }
}

}  // namespace
