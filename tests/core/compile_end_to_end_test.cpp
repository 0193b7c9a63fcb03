// One whole compile in memory: three fisheye squares rendered from a known scene, loaded,
// previewed and stitched; the scene's marks must land where the equirectangular panorama
// puts their directions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr {
namespace {

constexpr double kDeg = kPi / 180.0;

struct Mark {
    double heading, elevation;  // degrees; heading grows to the right from the first shot's axis
    uint8_t b, g, r;
};

const Mark kMarks[] = {
    {20, 10, 0, 0, 250},     {60, -15, 0, 250, 0},   {120, 25, 250, 0, 0},     {180, 0, 0, 250, 250},
    {240, -30, 250, 0, 250}, {300, 20, 250, 250, 0}, {350, 40, 250, 250, 250},
};
constexpr double kMarkRadius = 4.0 * kDeg;

// The scene: grey, with coloured round marks.
uint32_t Scene(double heading, double elevation) {
    const double x = std::cos(elevation) * std::sin(heading), y = std::sin(elevation),
                 z = std::cos(elevation) * std::cos(heading);
    for (const Mark& m : kMarks) {
        const double h = m.heading * kDeg, el = m.elevation * kDeg;
        const double dot = x * std::cos(el) * std::sin(h) + y * std::sin(el) + z * std::cos(el) * std::cos(h);
        if (dot > std::cos(kMarkRadius)) return PackBGR(m.b, m.g, m.r);
    }
    return PackBGR(60, 60, 60);
}

// An equidistant fisheye square of side n, looking along heading `yaw` (radians); 90 degrees
// off the axis lie at radius `r90` pixels from the centre.
void RenderFisheye(PixelImage& square, double yaw, double r90) {
    const int32_t n = square.width;
    const double c = n / 2.0 - 0.5;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const double ox = x - c, oy = y - c, r = std::hypot(ox, oy);
            const double theta = r / r90 * (kPi / 2);
            if (theta > 0.6 * kPi) {
                square.At(x, y) = 0;
                continue;
            }
            const double s = r > 0 ? std::sin(theta) / r : 0.0;
            const double dx = ox * s, dy = oy * s, dz = std::cos(theta);
            square.At(x, y) = Scene(std::atan2(dx, dz) + yaw, std::asin(std::clamp(dy, -1.0, 1.0)));
        }
}

TEST(CompileEndToEnd, SceneMarksLandAtTheirDirections) {
    const int32_t n = 240;
    Settings settings;
    settings.live.savedZoom = 1.0f;  // the circle fills the square
    Engine e;
    e.settings = &settings;
    SetWorkingSize(e, n);
    // The loading scale c shrinks the sampled radius; a lens with 90 degrees at c n / 2
    // becomes, after loading, exactly the lens the projection assumes at distance 1.0.
    const double r90 = double(LoadingScale(1.0f)) * n / 2.0;
    for (int32_t slot = 1; slot <= 3; ++slot) {
        RenderFisheye(e.source, (slot - 1) * 120.0 * kDeg, r90);
        LoadSorvi(e, slot);
    }
    e.distHorz = 1.0f;
    e.distVert = 1.0f;
    e.angularSpan = 2.0 * kPi;
    AcceptDistances(e);
    RunStitching(e);
    EXPECT_EQ(e.angularSpan, 1.0);

    for (const Mark& m : kMarks) {
        // Centroid of the pixels of the mark's colour (the placement adds 1 to each channel).
        double sx = 0, sy = 0, count = 0;
        for (int32_t y = 0; y < e.H; ++y)
            for (int32_t x = 0; x < e.W; ++x) {
                const uint32_t p = e.panorama.At(x, y);
                const int d = std::abs(BlueOf(p) - m.b) + std::abs(GreenOf(p) - m.g) + std::abs(RedOf(p) - m.r);
                if (d < 60) {
                    sx += x;
                    sy += y;
                    ++count;
                }
            }
        ASSERT_GT(count, 20) << "mark at " << m.heading;
        // Sorvi 1's centre column is panorama column 0 (heading + half a pixel); rows run
        // from -90 degrees at the bottom.
        const double expectX = m.heading * kDeg * n / kPi - 0.5;
        const double expectY = m.elevation * kDeg * n / kPi + n / 2.0 - 0.5;
        EXPECT_NEAR(sx / count, expectX, 2.0) << "mark at " << m.heading << ", " << m.elevation;
        EXPECT_NEAR(sy / count, expectY, 2.0) << "mark at " << m.heading << ", " << m.elevation;
    }
}

}  // namespace
}  // namespace rr
