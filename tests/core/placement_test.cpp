/*
 * Checks the placement step on engines from the fixture: the colour offsets and their saturation,
 * where Sorvi 1's wrapped halves land, how Sorvi 2 and 3 are cut at the panorama's edges, and how
 * the move calls change the start places. The pixel tests first fill the panorama with all-ones
 * words, so every word the placement did not write still reads 0xFFFFFFFF.
 */
#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "core/engine/placement.h"
#include "core/image/parallel.h"
#include "tests/core/engine_fixture.h"

namespace rr {
namespace {

using testing::Fill;
using testing::FillNoise;
using testing::MakeEngine;

TEST(Placement, ColourOffsetsAndSaturation) {
    struct Case {
        int32_t red, green, blue;
        uint32_t in, out;
    };
    // Each offset is 128 minus its setting; red 200 gives -72, so the third component 100 becomes
    // 28, and 40 saturates at 0. The fourth case shows the argument order: the first component
    // takes the blue offset, the second green and the third red.
    const Case cases[] = {
        {127, 127, 127, PackBGR(0, 0, 0, 9), PackBGR(1, 1, 1, 9)},        // +1 each, X kept
        {127, 127, 127, PackBGR(255, 255, 255), PackBGR(255, 255, 255)},  // saturates
        {200, 127, 127, PackBGR(50, 60, 100), PackBGR(51, 61, 28)},       // red only -72
        {200, 127, 127, PackBGR(50, 60, 40), PackBGR(51, 61, 0)},
        {0, 255, 128, PackBGR(10, 200, 100), PackBGR(10, 73, 228)},        // +128, -127, 0
        {-100000, 100000, 128, PackBGR(10, 20, 30), PackBGR(10, 0, 255)},  // far out: saturate
    };
    for (const Case& c : cases) {
        Engine e;
        e.colourRed = c.red;
        e.colourGreen = c.green;
        e.colourBlue = c.blue;
        ColourOffsets(e);
        EXPECT_EQ(e.offsetRed, 128 - c.red);
        EXPECT_EQ(e.offsetBlue, 128 - c.blue);
        EXPECT_EQ(AddOffsets(c.in, e.offsetBlue, e.offsetGreen, e.offsetRed), c.out) << c.red << "," << c.green;
    }
}

// Sorvi 1 wraps: its left half at the right edge, its right half (without the last column)
// at the left edge.
TEST(Placement, Sorvi1WrapsAroundTheEdges) {
    // For n = 10, half is 5 and W is 20: source columns 0 to 4 land at 15 to 19 and columns 5 to 8
    // at 0 to 3, while column 4 keeps its fill. For n = 11, columns 0 to 4 land at 17 to 21, and
    // column 5 keeps its fill.
    for (int32_t n : {10, 11}) {
        Engine e = MakeEngine(n);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) e.placed[0].At(x, y) = PackBGR(uint8_t(x), uint8_t(y), 0);
        Fill(e.panorama, 0xFFFFFFFFu);
        PlaceSorvi1(e);
        const int32_t half = n / 2, W = 2 * n;
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t xs = 0; xs < half; ++xs)
                EXPECT_EQ(e.panorama.At(W - half + xs, y), PackBGR(uint8_t(xs), uint8_t(y), 0));
            for (int32_t xs = half; xs <= n - 2; ++xs)
                EXPECT_EQ(e.panorama.At(xs - half, y), PackBGR(uint8_t(xs), uint8_t(y), 0));
            EXPECT_EQ(e.panorama.At(n - 1 - half, y), 0xFFFFFFFFu) << "the last column is not placed";
        }
    }
}

TEST(Placement, MovableSorvisAreCutAtThePanoramaBounds) {
    const int32_t n = 40, W = 80;
    struct Case {
        int32_t X2, Y2, X3, Y3;
    };
    // The cases push Sorvi 2 off the right edge, move Sorvi 3 five rows above the top, and start
    // Sorvi 2 at a negative column.
    for (Case c : {Case{W - 10, 1, 7, 1}, Case{33, 5, 7, -5}, Case{-20, 30, 1, 0}}) {
        Engine e = MakeEngine(n);
        for (int k = 1; k < 3; ++k)
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x) e.placed[k].At(x, y) = PackBGR(uint8_t(x), uint8_t(y), uint8_t(k));
        e.X2 = c.X2;
        e.Y2 = c.Y2;
        e.X3 = c.X3;
        e.Y3 = c.Y3;
        for (int k = 2; k <= 3; ++k) {
            Fill(e.panorama, 0xFFFFFFFFu);
            k == 2 ? PlaceSorvi2(e) : PlaceSorvi3(e);
            const int32_t X = k == 2 ? c.X2 : c.X3, Y = k == 2 ? c.Y2 : c.Y3;
            for (int32_t r = 0; r < n; ++r)
                for (int32_t p = 0; p < W; ++p) {
                    // Panorama column p takes source column p - X + 1, so with X = 70 column 75
                    // shows source column 6. Source column 0 is never placed, the first two
                    // panorama rows and columns are never written, and columns beyond W are cut
                    // off rather than wrapped.
                    const int32_t xs = p - X + 1, ys = r - Y;
                    const bool placed = xs >= 1 && xs <= n - 1 && ys >= 0 && ys <= n - 1 && p >= 2 && r >= 2;
                    const uint32_t expect = placed ? PackBGR(uint8_t(xs), uint8_t(ys), uint8_t(k - 1)) : 0xFFFFFFFFu;
                    ASSERT_EQ(e.panorama.At(p, r), expect) << "Sorvi " << k << " at " << p << "," << r;
                }
        }
    }
}

// Sorvi 2 and 3 move by the step given; in multi mode sideways moves take the other one
// along; Sorvi 1 never moves.
TEST(Placement, MovingTheSelectedSorvi) {
    struct Case {
        int32_t selected, multi, dx, dy;
        int32_t X2, Y2, X3, Y3;  // after, from X2 = 100, Y2 = 1, X3 = 300, Y3 = 1
    };
    // Up and down moves shift only the selected Sorvi even in multi mode (dy 3 leaves Y3 at 1),
    // while sideways moves in multi mode shift both. With Sorvi 1 selected in multi mode, neither
    // sideways nor up and down moves anything.
    const Case cases[] = {
        {kSelectSorvi2, 0, -5, 3, 95, 4, 300, 1}, {kSelectSorvi3, 0, 5, -3, 100, 1, 305, -2},
        {kSelectSorvi2, 1, 5, 3, 105, 4, 305, 1}, {kSelectSorvi3, 1, -1, 2, 99, 1, 299, 3},
        {kSelectSorvi1, 1, 7, 7, 100, 1, 300, 1},
    };
    for (const Case& c : cases) {
        Engine e;
        e.X2 = 100;
        e.Y2 = 1;
        e.X3 = 300;
        e.Y3 = 1;
        e.selected = c.selected;
        e.multiMode = c.multi;
        MoveSideways(e, c.dx);
        MoveUpDown(e, c.dy);
        EXPECT_EQ(e.X2, c.X2) << c.selected << "/" << c.multi;
        EXPECT_EQ(e.Y2, c.Y2) << c.selected << "/" << c.multi;
        EXPECT_EQ(e.X3, c.X3) << c.selected << "/" << c.multi;
        EXPECT_EQ(e.Y3, c.Y3) << c.selected << "/" << c.multi;
    }
}

}  // namespace
}  // namespace rr
