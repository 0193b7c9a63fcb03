#include <gtest/gtest.h>

#include "core/fisheye/cutout.h"
#include "core/image/parallel.h"

namespace rr {
namespace {

// Every pixel names its own column and bottom-up row (never 0).
PixelImage Numbered(int32_t W, int32_t H) {
    PixelImage p;
    p.Allocate(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) p.At(x, y) = (uint32_t(x) << 16) | uint32_t(y + 1);
    return p;
}

// The picture turned a quarter turn counter-clockwise: pixel (x', y') = old (y', H - 1 - x').
PixelImage Turned(const PixelImage& p) {
    PixelImage t;
    t.Allocate(p.height, p.width);
    for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) t.At(x, y) = p.At(y, p.height - 1 - x);
    return t;
}

// Window pixel (i, top-down r) is picture pixel (shiftX + i, top-down shiftY + r), 0 outside.
uint32_t Expected(const PixelImage& shown, SquareWindow w, int32_t N, int32_t i, int32_t j) {
    const int64_t x = int64_t(w.shiftX) + i;
    const int64_t topDown = int64_t(w.shiftY) + (N - 1 - j);
    if (x < 0 || x >= shown.width || topDown < 0 || topDown >= shown.height) return 0;
    return shown.At(int32_t(x), int32_t(shown.height - 1 - topDown));
}

TEST(CutFisheyeSquare, LandscapeAndPortraitWindows) {
    struct Case {
        int32_t W, H, mode, N, shiftX, shiftY;
    };
    const Case cases[] = {
        {40, 30, kFisheyeLandscape, 30, 5, 0},      // inside
        {40, 30, kFisheyeLandscape, 30, -10, 0},    // ten black columns on the left
        {40, 30, kFisheyeLandscape, 30, 17, -4},    // past the right edge, black rows on top
        {40, 30, kFisheyeLandscape, 30, 3, 6},      // black rows at the bottom
        {40, 30, kFisheyeLandscape, 30, 500, 0},    // wholly outside
        {40, 30, kFisheyeLandscape, 30, -31, -31},  // wholly outside the other way
        {25, 18, kFisheyeLandscape, 30, 2, 1},      // later picture smaller than the first
        {60, 45, kFisheyeLandscape, 30, 8, 9},      // later picture larger than the first
        {40, 30, kFisheyePortrait, 30, 0, 4},       // turned picture 30 x 40: full width
        {40, 30, kFisheyePortrait, 30, -3, -2},    {40, 30, kFisheyePortrait, 30, 4, 15},
        {22, 35, kFisheyePortrait, 30, 1, 0},  // later picture of another size
    };
    for (const Case& c : cases) {
        const PixelImage picture = Numbered(c.W, c.H);
        const PixelImage shown = c.mode == kFisheyePortrait ? Turned(picture) : picture;
        const SquareWindow w{c.shiftX, c.shiftY};
        PixelImage square;
        CutFisheyeSquare(picture, c.mode, w, c.N, square);
        ASSERT_EQ(square.width, c.N);
        ASSERT_EQ(square.height, c.N);
        int wrong = 0;
        for (int32_t j = 0; j < c.N; ++j)
            for (int32_t i = 0; i < c.N; ++i) wrong += square.At(i, j) != Expected(shown, w, c.N, i, j);
        EXPECT_EQ(wrong, 0) << c.W << "x" << c.H << " mode " << c.mode << " at " << c.shiftX << "," << c.shiftY;
    }
    // shiftX = -10: exactly the ten leftmost columns are black.
    PixelImage square;
    CutFisheyeSquare(Numbered(40, 30), kFisheyeLandscape, {-10, 0}, 30, square);
    for (int32_t j = 0; j < 30; ++j) {
        EXPECT_EQ(square.At(9, j), 0u);
        EXPECT_NE(square.At(10, j), 0u);
    }
}

// The window follows the detected centre through the 480-pixel preview's scale.
TEST(WindowOnDetectedCentre, RoundsThroughThePreview) {
    struct Case {
        int32_t cx, cy, H, N, shiftX, shiftY;
    };
    const Case cases[] = {
        {2000, 1500, 3000, 3000, 500, 0},
        {1500, 1002, 2000, 2000, 500, 0},   // s = 4.1666665: p = 120, q = nint(-0.48) = 0
        {1500, 412, 2000, 2000, 500, 587},  // q = 141; s x 141 = 587.49998 in float32 s
        {0, 0, 480, 480, -240, 240},
    };
    for (const Case& c : cases) {
        const SquareWindow w = WindowOnDetectedCentre(c.cx, c.cy, c.H, c.N);
        EXPECT_EQ(w.shiftX, c.shiftX) << c.cx << "," << c.cy;
        EXPECT_EQ(w.shiftY, c.shiftY) << c.cx << "," << c.cy;
    }
}

}  // namespace
}  // namespace rr
