// Row 0 of a Sorvi lies at the polar angle pi from the lens axis. With half pi exactly the
// float32 of pi / 2 the angle b of that row lands just above pi, so the whole row samples the
// master's top row (the pole on the far side); one float32 step less would send it to the
// bottom row instead. The exact transform never writes row 0 at distances of about 1, so the
// preview's row 0 is what the compiled panorama keeps there.
#include <gtest/gtest.h>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"
#include "tests/core/engine_fixture.h"

namespace rr {
namespace {

constexpr uint32_t kTop = 0x00C08040u;     // red 192, green 128, blue 64: the top half
constexpr uint32_t kBottom = 0x00204060u;  // red 32, green 64, blue 96: the bottom half

// Working size 64, span 2 pi, distances 1.0; every master's top half kTop, bottom half kBottom.
Engine TwoToneSet() {
    Engine e;
    SetWorkingSize(e, 64);
    for (int k = 0; k < 3; ++k)
        for (int32_t y = 0; y < e.N; ++y)
            for (int32_t x = 0; x < e.N; ++x) e.master[k].At(x, y) = y >= e.N / 2 ? kTop : kBottom;
    e.angularSpan = 2.0 * kPi;
    RecomputeScales(e);
    return e;
}

// Column 0 lies at the longitude -90 degrees held in float32, a hair beyond the edge of the
// hemisphere, and takes the other pole; every other column of row 0 takes the top one.
TEST(ProjectionPole, PreviewRowZeroSamplesTheTopRow) {
    Engine e = TwoToneSet();
    AcceptDistances(e);
    for (int k = 0; k < 3; ++k)
        for (int32_t x = 1; x < e.N; ++x) ASSERT_EQ(e.placed[k].At(x, 0), kTop) << "Sorvi " << k + 1 << " column " << x;
    // The middle row still looks at the horizon between the two halves.
    EXPECT_EQ(e.placed[0].At(e.half, e.half), e.master[0].At(e.half, e.half));
}

TEST(ProjectionPole, CompiledPanoramaRowZeroKeepsTheTopColour) {
    Engine e = TwoToneSet();
    AcceptDistances(e);
    RunStitching(e);
    // Row 0 of the panorama holds only Sorvi 1: its right half from column 0, its left half
    // from the wrap column on (Sorvi columns 1 to half - 1 after the wrap column itself).
    const uint32_t top = AddOffsets(kTop, e.offsetBlue, e.offsetGreen, e.offsetRed);
    for (int32_t p = 0; p <= e.N - 2 - e.half; ++p) ASSERT_EQ(e.panorama.At(p, 0), top) << "column " << p;
    for (int32_t p = e.wrapColumn + 1; p < e.W; ++p) ASSERT_EQ(e.panorama.At(p, 0), top) << "column " << p;
}

}  // namespace
}  // namespace rr
