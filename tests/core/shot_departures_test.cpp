// The stitching's values for shots that depart from the ideal rig: a fisheye circle off the
// square's middle and a tilted (pitched or rolled) shot are taken back by the projection
// itself, so that such a set compiles as well as the ideal one; without them it does not.

#include <gtest/gtest.h>

#include <array>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/engine/transform.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"

namespace rr {
namespace {

constexpr int32_t kN = 240;

struct Departure {
    const char* name;
    int32_t slot;  // the picture that departs (1..3)
    SampleShot shot;
};

SampleShot Departing(double pitch, double roll, double cdx, double cdy) {
    SampleShot s;
    s.pitch = pitch;
    s.roll = roll;
    s.centreDx = cdx;
    s.centreDy = cdy;
    return s;
}

// Compiles the sample set with one departing shot; `takeBack` gives its Sorvi the matching
// values of the stitching. Returns the PSNR against the scene.
double CompileWith(const Departure& d, bool takeBack) {
    Settings settings;
    const SampleLens lens = MakeSampleLens(320, kN);
    settings.live = SampleSettings(lens, settings.live);
    Engine e;
    e.seamIndex = settings.live.seamIndex;
    std::array<SampleShot, 3> shots{};
    shots[size_t(d.slot - 1)] = d.shot;
    LoadSampleSet(e, settings, lens, shots.data());
    if (takeBack) {
        const int k = SorviOfSlot(d.slot) - 1;
        // Picture pixels to master pixels: the loading scale maps a master pixel to c of them.
        const float c = LoadingScale(settings.live.savedZoom);
        e.centreX[k] = float(d.shot.centreDx) / c;
        e.centreY[k] = float(d.shot.centreDy) / c;
        e.tiltPitch[k] = float(d.shot.pitch);
        e.tiltRoll[k] = float(d.shot.roll);
    }
    CompileLoadedSet(e, settings);
    for (int k = 0; k < 3; ++k) {
        // Spent by the stitching, like every value of it.
        EXPECT_EQ(e.centreX[k], 0.0f);
        EXPECT_EQ(e.tiltRoll[k], 0.0f);
    }
    return ScenePsnr(e.panorama);
}

TEST(ShotDepartures, TheStitchingTakesThemBack) {
    const double ideal = CompileWith({"ideal", 1, SampleShot{}}, false);
    const Departure cases[] = {
        {"circle 5 px right", 2, Departing(0, 0, 5, 0)},
        {"circle 4 px down", 3, Departing(0, 0, 0, -4)},
        {"pitched 1.5 degrees down", 2, Departing(-1.5, 0, 0, 0)},
        {"rolled 2 degrees", 1, Departing(0, 2, 0, 0)},
        {"pitched, rolled and off-centre", 3, Departing(-1, -1.5, 3, 2)},
    };
    for (const Departure& d : cases) {
        SCOPED_TRACE(d.name);
        const double plain = CompileWith(d, false), takenBack = CompileWith(d, true);
        EXPECT_LT(plain, ideal - 2.0);
        EXPECT_GT(takenBack, ideal - 0.15);
    }
}

// An off-centre circle of whole pixels: the projection about the moved centre equals the
// plain projection of the source moved back by as much, byte for byte.
TEST(ShotDepartures, CentreOffsetOfWholePixelsIsAMovedSource) {
    Engine e;
    SetWorkingSize(e, 48);
    e.angularSpan = 2.0 * kPi;
    RecomputeScales(e);
    PixelImage src, moved, plain, offset;
    src.Allocate(48, 48);
    moved.Allocate(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x) src.At(x, y) = PackBGR(uint8_t(7 * x + y), uint8_t(5 * y), uint8_t(x * y));
    const int32_t dx = 3, dy = -2;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
            if (x - dx >= 0 && x - dx < 48 && y - dy >= 0 && y - dy < 48) moved.At(x, y) = src.At(x - dx, y - dy);
    plain.Allocate(48, 48);
    offset.Allocate(48, 48);
    TransformImage(e, WholeImageRequest(src, plain));
    TransformRequest r = WholeImageRequest(moved, offset);
    r.centreX = float(dx);
    r.centreY = float(dy);
    TransformImage(e, r);
    for (int32_t y = 8; y < 40; ++y)
        for (int32_t x = 8; x < 40; ++x) EXPECT_EQ(offset.At(x, y), plain.At(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace rr
