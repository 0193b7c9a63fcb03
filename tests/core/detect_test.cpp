#include <gtest/gtest.h>

#include <cmath>

#include "core/fisheye/detect.h"

namespace rr {
namespace {

// Black picture with a white disc (colour bytes 255, X byte 0); row counted from the bottom.
PixelImage Disc(int32_t W, int32_t H, int32_t cx, int32_t cy, int32_t radius) {
    PixelImage p;
    p.Allocate(W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int64_t dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= int64_t(radius) * radius) p.At(x, y) = PackBGR(255, 255, 255);
        }
    return p;
}

// The two worked cases: a white disc of radius 900 in a 3000 x 2000 picture, and three black
// pictures where no edge exists and the vote keeps estimates 1, 2, 5 and 6.
TEST(DetectFisheyeCircle, WorkedExamples) {
    const PixelImage disc = Disc(3000, 2000, 1500, 1000, 900);
    CircleDetection d = DetectFisheyeCircle(disc, disc, disc, 2);
    EXPECT_EQ(d.cx, 1500);
    EXPECT_EQ(d.cy, 1002);
    EXPECT_FLOAT_EQ(d.zoom, 0.913f);

    PixelImage black;
    black.Allocate(3000, 2000);
    d = DetectFisheyeCircle(black, black, black, 2);
    EXPECT_EQ(d.cx, 1500);
    EXPECT_EQ(d.cy, 412);
    EXPECT_FLOAT_EQ(d.zoom, 0.534f);
}

// Portrait mode carries the centre through the quarter turn: (cx, cy) -> (H - 1 - cy, cx).
TEST(DetectFisheyeCircle, PortraitTurnsTheCentre) {
    PixelImage black;
    black.Allocate(3000, 2000);
    const CircleDetection d = DetectFisheyeCircle(black, black, black, 1);
    EXPECT_EQ(d.cx, 2000 - 1 - 412);
    EXPECT_EQ(d.cy, 1500);
    EXPECT_FLOAT_EQ(d.zoom, 0.534f);
}

// An off-centre disc is found where it is; tiny and empty pictures never read outside a
// picture and fall back to the picture centre. (Threads: threads_test.cpp.)
TEST(DetectFisheyeCircle, OffCentreDiscAndTinyPictures) {
    const PixelImage disc = Disc(1600, 1200, 900, 560, 520);
    const CircleDetection found = DetectFisheyeCircle(disc, disc, disc, 2);
    EXPECT_NEAR(found.cx, 900, 4);
    EXPECT_NEAR(found.cy, 560, 6);
    EXPECT_NEAR(found.zoom, 2 * 520 / 1200.0, 0.02);

    for (auto [w, h] : {std::pair{1, 1}, std::pair{30, 20}, std::pair{320, 9}, std::pair{0, 0}}) {
        PixelImage p;
        p.Allocate(w, h);
        const CircleDetection d = DetectFisheyeCircle(p, p, p, 2);
        EXPECT_TRUE(d.zoom >= 0.2f && d.zoom <= 2.0f) << w << "x" << h;
        EXPECT_EQ(d.cx, int32_t(std::nearbyint(w / 2.0)));
    }
}

// A second picture of another size is read aligned at the top-left corner and counts as
// black where it has no pixels: a white 1000 x 700 picture (covering the disc's upper left
// part) acts as a 1600 x 1200 one that is white in its top-left 1000 x 700 corner.
TEST(DetectFisheyeCircle, SmallerPictureCountsAsBlackBeyondItsEdges) {
    const PixelImage disc = Disc(1600, 1200, 900, 560, 520);
    PixelImage small, padded;
    small.Allocate(1000, 700);
    padded.Allocate(1600, 1200);
    for (int32_t y = 0; y < 700; ++y)
        for (int32_t x = 0; x < 1000; ++x) {
            small.At(x, y) = PackBGR(255, 255, 255);
            padded.At(x, 1200 - 700 + y) = PackBGR(255, 255, 255);
        }
    const CircleDetection mixed = DetectFisheyeCircle(disc, small, disc, 2);
    const CircleDetection same = DetectFisheyeCircle(disc, padded, disc, 2);
    EXPECT_EQ(mixed.cx, same.cx);
    EXPECT_EQ(mixed.cy, same.cy);
    EXPECT_EQ(mixed.zoom, same.zoom);
    // ... and differs from what the whole disc gives, so the small picture was read.
    const CircleDetection whole = DetectFisheyeCircle(disc, disc, disc, 2);
    EXPECT_TRUE(mixed.cx != whole.cx || mixed.cy != whole.cy || mixed.zoom != whole.zoom);
}

}  // namespace
}  // namespace rr
