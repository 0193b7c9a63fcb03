// The strip window's brush: strength profile, pen kinds, eraser, where a dab may paint, and
// the seam blended again under it.

#include <gtest/gtest.h>

#include "core/engine/mask_brush.h"
#include "core/engine/seams.h"
#include "engine_fixture.h"

namespace rr {
namespace {

using testing::Fill;
using testing::Grey;
using testing::MakeEngine;

// Mask word at panorama column x and top-down row y.
uint32_t MaskAt(const Engine& e, int32_t x, int32_t yTop) { return e.mask.At(x, e.H - 1 - yTop); }

TEST(MaskBrush, DistanceTableAndProfile) {
    EXPECT_EQ(BrushDistance(0, 0), 0);
    EXPECT_EQ(BrushDistance(3, 4), 5);
    EXPECT_EQ(BrushDistance(-50, 50), 71);
    EXPECT_EQ(BrushDistance(1, 1), 1);
    // Pen size 15, softness 1: R = 30; 105 at the centre, nothing at the rim.
    EXPECT_EQ(BrushStrengthStep(30, 0, 1), 105);
    EXPECT_EQ(BrushStrengthStep(30, 30, 1), 0);
    EXPECT_EQ(BrushStrengthStep(30, 29, 0), 0);
    EXPECT_EQ(BrushStrengthStep(50, 0, 4), (49 * 49 >> 4) >> 2);
}

TEST(MaskBrush, OneDabThenTheCap) {
    Engine e = MakeEngine(1200);
    const int32_t xp = 600, yp = 300;
    ASSERT_NE(PaintMaskDab(e, xp, yp, 2, 15, 1), 0);
    EXPECT_EQ(MaskAt(e, xp, yp), MaskWord(105, 2));
    EXPECT_EQ(MaskAt(e, xp + 30, yp), MaskWord(0, 2));                      // on the rim: takes the kind only
    EXPECT_EQ(MaskAt(e, xp + 31, yp), 0u);                                  // outside the disc
    EXPECT_EQ(MaskAt(e, xp, yp - 10), MaskWord(((19 * 19) >> 1) >> 2, 2));  // 10 rows higher up
    PaintMaskDab(e, xp, yp, 2, 15, 1);
    EXPECT_EQ(MaskAt(e, xp, yp), MaskWord(210, 2));
    PaintMaskDab(e, xp, yp, 3, 15, 1);
    EXPECT_EQ(MaskAt(e, xp, yp), MaskWord(255, 3));  // capped; the last pen's kind wins
}

TEST(MaskBrush, EraserClearsTheDisc) {
    Engine e = MakeEngine(1200);
    for (auto& w : e.mask.pixels) w = MaskWord(77, 1);
    ASSERT_NE(PaintMaskDab(e, 700, 400, kPenEraser, 15, 1), 0);
    EXPECT_EQ(MaskAt(e, 700, 400), 0u);
    EXPECT_EQ(MaskAt(e, 700 - 30, 400), 0u);
    EXPECT_EQ(MaskAt(e, 700, 400 + 30), 0u);
    EXPECT_EQ(MaskAt(e, 700 + 22, 400 + 22), MaskWord(77, 1));  // distance 31
}

TEST(MaskBrush, DabsNearTheEdgesAreRefused) {
    struct Case {
        int32_t xp, yp;
        bool paints;
    };
    for (const Case& c : {Case{199, 300, false}, Case{300, 49, false}, Case{200, 50, true}, Case{2200, 1150, true},
                          Case{2201, 600, false}, Case{600, 1151, false}}) {
        Engine e = MakeEngine(1200);
        EXPECT_EQ(PaintMaskDab(e, c.xp, c.yp, 0, 15, 1) != 0, c.paints) << c.xp << "," << c.yp;
        if (!c.paints) {
            for (uint32_t w : e.mask.pixels) ASSERT_EQ(w, 0u);
        }
    }
}

TEST(MaskBrush, LargestDabAtTheBottomEdgeStaysInsideTheMask) {
    // yp = N - 50 with radius 50 reaches one row below the panorama: that row is skipped.
    Engine e = MakeEngine(300);
    ASSERT_NE(PaintMaskDab(e, 300, 250, 1, 25, 0), 0);
    EXPECT_EQ(MaskStrength(MaskAt(e, 300, 299)), uint32_t(((50 - 49 - 1) * (50 - 49 - 1)) >> 2));
    EXPECT_EQ(MaskKind(MaskAt(e, 300, 299)), 1u);
    EXPECT_EQ(MaskAt(e, 300, 200), MaskWord(0, 1));
}

TEST(MaskBrush, DabBlendsTheSeamUnderIt) {
    // Sorvi 1 white, Sorvi 3 black: a pen-1 dab of full strength in seam 1 makes the
    // panorama there Sorvi 1's pixel when Clear Logic is on.
    Engine e = MakeEngine(240);
    Fill(e.placed[0], Grey(255));
    Fill(e.placed[2], Grey(0));
    Fill(e.placed[1], Grey(0));
    e.clearLogic = 1;
    e.seamIndex = 0;  // .30
    const int32_t ov = SeamOverlap(e, 1);
    const int32_t xp = e.X3 - 1 + ov - 5;  // near Sorvi 3's side of seam 1
    ASSERT_GE(xp, e.N / 6);
    const int32_t yp = 120;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(PaintMaskDab(e, xp, yp, 1, 10, 0), 1);
    EXPECT_EQ(MaskStrength(MaskAt(e, xp, yp)), 255u);
    EXPECT_EQ(e.panorama.At(xp, e.H - 1 - yp), Grey(255));
}

}  // namespace
}  // namespace rr
