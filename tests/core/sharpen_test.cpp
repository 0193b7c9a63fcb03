#include <gtest/gtest.h>

#include <vector>

#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"

namespace rr {
namespace {

using testing::Fill;
using testing::FillNoise;
using testing::Grey;
using testing::MakeEngine;

TEST(Sharpen, FlatPanoramaIsUnchanged) {
    Engine e = MakeEngine(16);
    Fill(e.panorama, PackBGR(10, 128, 255, 77));
    const PixelWords before = e.panorama.pixels;
    Sharpen(e);
    EXPECT_EQ(e.panorama.pixels, before);
}

// One pixel of 200 on 100: the pixel becomes 203, its four direct neighbours 93, everything
// else (diagonals, pixels two away, which read the unfiltered neighbours) stays 100. The X
// byte is filtered like a colour byte.
TEST(Sharpen, WorkedExampleAndBorders) {
    struct Case {
        int32_t cx, cy;
    };  // where the bright pixel sits in a 32 x 16 panorama
    for (const Case c : {Case{10, 8}, Case{0, 8}, Case{10, 15}}) {
        Engine e = MakeEngine(16);
        Fill(e.panorama, PackBGR(100, 100, 100, 100));
        e.panorama.At(c.cx, c.cy) = PackBGR(200, 200, 200, 200);
        Sharpen(e);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool border = x == 0 || x == 31 || y == 0 || y == 15;
                const int32_t dist = std::abs(x - c.cx) + std::abs(y - c.cy);
                uint8_t v = 100;
                if (dist == 0)
                    v = border ? 200 : 203;
                else if (dist == 1 && !border)
                    v = 93;
                ASSERT_EQ(e.panorama.At(x, y), PackBGR(v, v, v, v))
                    << "bright at " << c.cx << "," << c.cy << " pixel " << x << "," << y;
            }
    }
}

TEST(Sharpen, TwiceSharpensTwiceAndTinyPanoramasAreLeftAlone) {
    Engine e = MakeEngine(16);
    FillNoise(e.panorama, 3);
    Sharpen(e);
    const PixelWords once = e.panorama.pixels;
    Sharpen(e);
    EXPECT_NE(e.panorama.pixels, once);
    for (int32_t n : {1, 2}) {
        Engine tiny = MakeEngine(n);
        FillNoise(tiny.panorama, 4);
        const PixelWords before = tiny.panorama.pixels;
        Sharpen(tiny);
        EXPECT_EQ(tiny.panorama.pixels, before);
    }
}

// The switch flips and the panorama is assembled anew each time; off again gives exactly
// the unsmoothed panorama, and a sharpening is gone after the next assembly.
TEST(Gaussian, ToggleReassembles) {
    Engine e = MakeEngine(300);
    for (int k = 0; k < 3; ++k) {
        FillNoise(e.master[k], uint32_t(30 + k));
        e.placed[k] = e.master[k];
    }
    Undo(e);
    const PixelWords plain = e.panorama.pixels;
    Sharpen(e);
    ToggleGaussian(e);
    EXPECT_EQ(e.gaussian, 1);
    EXPECT_NE(e.panorama.pixels, plain);
    ToggleGaussian(e);
    EXPECT_EQ(e.gaussian, 0);
    EXPECT_EQ(e.panorama.pixels, plain);
}

}  // namespace
}  // namespace rr
