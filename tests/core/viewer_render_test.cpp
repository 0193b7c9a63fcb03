// The 360-degree viewer's renderer and motion: worked examples of the fixed-point render,
// the zoom steps, the yaw wrap, the timer and the keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/engine/engine.h"
#include "core/image/numerics.h"
#include "core/viewer/viewer_motion.h"
#include "core/viewer/viewer_render.h"
#include "core/viewer/viewer_render_wide.h"
#include "tests/core/wide_kernels.h"

namespace rr {
namespace {

// A viewer reset for a W x H panorama, 400 x 300 picture, tables built.
ViewerState MakeViewer(int32_t W, int32_t H, int32_t wv = 400, int32_t hv = 300) {
    ViewerState v;
    SetViewerSize(v, wv, hv);
    ResetViewer(v, W, H);
    BuildViewerTables(v);
    return v;
}

PixelImage FlatPanorama(int32_t W, int32_t H, uint8_t value) {
    PixelImage p;
    p.Allocate(W, H, kSpareRows);
    std::fill(p.pixels.begin(), p.pixels.begin() + size_t(W) * H, PackBGR(value, value, value));
    return p;
}

uint32_t CentrePixel(const ViewerState& v) { return v.frame[size_t(-v.y0) * v.width + (-v.x0)]; }

TEST(ViewerRender, PixelOffsetsFollowThePictureSize) {
    struct Case {
        int32_t w, h, x0, x1, y0, y1;
    };
    for (const Case& c : {Case{400, 300, -199, 200, -150, 149}, Case{300, 224, -149, 150, -112, 111},
                          Case{640, 480, -319, 320, -240, 239}, Case{3, 1, -1, 1, 0, 0}}) {
        ViewerState v;
        SetViewerSize(v, c.w, c.h);
        EXPECT_EQ(v.x0, c.x0) << c.w;
        EXPECT_EQ(v.x1, c.x1) << c.w;
        EXPECT_EQ(v.y0, c.y0) << c.h;
        EXPECT_EQ(v.y1, c.y1) << c.h;
        EXPECT_EQ(v.width, c.w);
        EXPECT_EQ(v.height, c.h);
        EXPECT_EQ(v.frame.size() * 4, size_t(kViewerFrameBytes));
    }
    // A size beyond the frame buffer is held inside it.
    ViewerState v;
    SetViewerSize(v, 4000, 4000);
    EXPECT_LE(int64_t(v.width) * v.height * 4, kViewerFrameBytes);
}

TEST(ViewerRender, TablesAndAngleOfMatchTheArctangent) {
    const int32_t W = 800;
    ViewerState v = MakeViewer(W, 400);
    const ViewerTables& t = v.tables;
    EXPECT_EQ(t.quarter, 64 * W);
    EXPECT_EQ(t.halfTurn, 128 * W);
    EXPECT_EQ(t.angle[4096], t.quarter);
    EXPECT_EQ(t.angle[4095], t.angle[4096]);  // f = 1: the arctangent of an infinite quotient
    EXPECT_EQ(t.root[4096], 5793);
    EXPECT_EQ(t.root[0], 4096);
    EXPECT_EQ(t.product[17 * 256 + 200], 3400);
    // All four quadrants and the axes, against the arctangent in 1/256 panorama pixels.
    const double unit = 256.0 * W / (2.0 * kPi);
    const int32_t values[] = {-100000, -7000, -1, 0, 1, 5000, 90000};
    for (int32_t a : values)
        for (int32_t b : values) {
            if (a == 0 && b == 0) continue;
            const double expect = std::atan2(double(a), double(b)) * unit;
            const int32_t got = AngleOf(t, a, b);
            if (b == 0) {
                EXPECT_EQ(got, a > 0 ? t.quarter : -t.quarter) << a << " " << b;
            } else {
                // The table is indexed by the ratio truncated to 1/4096 and holds the angle
                // one step on: up to two steps of the steepest part of the arctangent.
                EXPECT_NEAR(got, expect, 2.0 * 2.0 * unit / 4096.0 + 1.0) << a << " " << b;
            }
        }
}

TEST(ViewerRender, StartRayLooksAtMinus90Degrees) {
    const int32_t W = 800, H = 400;
    ViewerState v = MakeViewer(W, H);
    PrepareViewerMatrix(v);
    const double K = 131072.0 / double(float(65.0 * kPi / 180.0));
    // Centre ray (x = y = 0): X = M2 = -K, Y = M5 = 0, Z = M8 = 0.
    EXPECT_NEAR(v.M[2], -K, 1.0);
    EXPECT_EQ(v.M[5], 0);
    EXPECT_EQ(v.M[8], 0);
    EXPECT_EQ(AngleOf(v.tables, v.M[2], v.M[8]), -v.tables.quarter);
    // Only panorama column W div 2 - W / 4 is white: the centre of the view shows it.
    PixelImage pano = FlatPanorama(W, H, 0);
    for (int32_t r = 0; r < H; ++r) pano.At(W / 2 - W / 4, r) = PackBGR(255, 255, 255);
    RasterizeViewer(v, pano);
    EXPECT_EQ(CentrePixel(v), PackBGR(253, 253, 253));
    EXPECT_EQ(v.frame[size_t(-v.y0) * v.width], 0u);  // left edge of the middle row
}

TEST(ViewerRender, FlatPanoramaLosesOneStepOfTheWeights) {
    // The weights sum to 255, not 256: grey 100 renders as 99 and white as 253 everywhere.
    struct Case {
        uint8_t in, out;
        float pitch, yaw;
    };
    for (const Case& c : {Case{100, 99, 0.0f, -90.0f}, Case{255, 253, 0.0f, -90.0f}, Case{100, 99, 90.0f, 30.0f},
                          Case{255, 253, -89.9f, 179.0f}}) {
        ViewerState v = MakeViewer(600, 300);
        v.pitch = c.pitch;
        v.yaw = c.yaw;
        const PixelImage pano = FlatPanorama(600, 300, c.in);
        PrepareViewerMatrix(v);
        RasterizeViewer(v, pano);
        for (int32_t k = 0; k < v.width * v.height; ++k)
            ASSERT_EQ(v.frame[k], PackBGR(c.out, c.out, c.out)) << "pixel " << k << " pitch " << c.pitch;
    }
}

// Random panorama pixels, so that every weight and neighbour shows in the result.
PixelImage NoisePanorama(int32_t W, int32_t H, uint32_t seed) {
    PixelImage pano;
    pano.Allocate(W, H, kSpareRows);
    std::mt19937 rng(seed);
    for (int32_t k = 0; k < W * H; ++k) pano.pixels[k] = rng() & 0x00FFFFFFu;
    return pano;
}

void ExpectFastRenderEqualsReference() {
    struct Case {
        float yaw, pitch, fov;
        int32_t wv, hv;
        int32_t W = 1000, H = 500;
    };
    // Poles (rows through them at pitch +-90 and near it), the wrap column (yaw near 180,
    // where the right neighbour is column 0), both zoom limits, tiny and huge fields of
    // view (rays far longer than at the zoom limits; near 180 degrees they leave the range
    // where the table ratios fit 32 bits), picture widths that are not whole vectors of
    // the wide kernel (1, 3, 7, 13, 301 pixels), panorama widths that are not multiples of
    // 8 and panoramas of one or two columns or rows.
    const Case cases[] = {{-90, 0, 65, 400, 300},
                          {179.5f, 89.9f, 24.63f, 640, 480},
                          {0, -90, 100.49f, 301, 225},
                          {45, 30, 40, 320, 240},
                          {-180, 0, 100, 640, 480},
                          {30, 60, 65, 640, 480},
                          {90, 90, 65, 13, 9},
                          {-179.9f, -45, 24.63f, 7, 5},
                          {180, 0, 65, 1, 1},
                          {-120, -89.9f, 100.49f, 3, 5},
                          {10, 90, 24.63f, 640, 480},
                          {-60, -90, 65, 641, 3},
                          {90, 0, 0.5f, 640, 480},
                          {-90, 45, 5, 320, 240},
                          {0, 0, 150, 640, 480},
                          {33, -20, 170, 640, 480},
                          {-150, 70, 179.5f, 400, 300},
                          {120, 0, 180, 400, 300},
                          {0, 10, 359, 99, 77},
                          {-90, 0, 65, 400, 300, 1001, 499},
                          {179.9f, 10, 65, 640, 480, 997, 501},
                          {-179.9f, -80, 100.49f, 333, 201, 13, 7},
                          {45, 20, 65, 64, 48, 2, 1},
                          {45, -20, 65, 64, 48, 1, 2}};
    for (const Case& c : cases) {
        const PixelImage pano = NoisePanorama(c.W, c.H, 7);
        ViewerState fast = MakeViewer(c.W, c.H, c.wv, c.hv);
        fast.yaw = c.yaw;
        fast.pitch = c.pitch;
        fast.fov = c.fov;
        PrepareViewerMatrix(fast);
        // A fill the renders must leave where rays miss the panorama.
        std::fill(fast.frame.begin(), fast.frame.end(), 0xA5A5A5A5u);
        ViewerState ref = fast;
        RasterizeViewer(fast, pano);
        RasterizeViewerReference(ref, pano);
        const auto differ = std::mismatch(fast.frame.begin(), fast.frame.end(), ref.frame.begin());
        ASSERT_TRUE(differ.first == fast.frame.end())
            << "pixel " << (differ.first - fast.frame.begin()) << " of a " << c.wv << " x " << c.hv << " picture, yaw "
            << c.yaw << " pitch " << c.pitch << " fov " << c.fov << " panorama " << c.W << " x " << c.H;
    }
}

TEST(ViewerRender, NarrowRenderEqualsReference) {
    const testing::ScopedWideKernels narrow(false);
    ExpectFastRenderEqualsReference();
}

TEST(ViewerRender, WideRenderEqualsReference) {
    SKIP_WITHOUT_AVX2();
    const testing::ScopedWideKernels wide(true);
    ExpectFastRenderEqualsReference();
}

TEST(ViewerRender, WideRatioIndexEqualsTheIntegerDivision) {
    SKIP_WITHOUT_AVX2();
    // floor(4096 n / d) for 0 <= n <= d < 2^24 through a float division and one correction.
    std::vector<int32_t> n, d;
    auto add = [&](int64_t a, int64_t b) {
        if (a < 0 || b < 0 || a > b || b >= (int64_t{1} << 24)) return;
        n.push_back(int32_t(a));
        d.push_back(int32_t(b));
    };
    add(0, 0);  // counts as 0 / 1
    // Denominators near powers of two up to the largest, 2^24 - 1, numerators at the ends and where
    // 4096 n / d lies just below or just above an integer (the float quotient rounds up).
    for (int p = 0; p <= 24; ++p)
        for (int64_t b : {(int64_t{1} << p) - 1, int64_t{1} << p, (int64_t{1} << p) + 1, (int64_t{3} << p) / 2}) {
            add(0, b);
            add(b, b);
            add(b - 1, b);
            add(1, b);
            for (int64_t k : {int64_t{1}, int64_t{1365}, int64_t{2048}, int64_t{4095}}) {
                const int64_t a = (k * b + 4095) / 4096;  // smallest n reaching k
                add(a, b);
                add(a - 1, b);
                add(a + 1, b);
            }
        }
    std::mt19937 rng(11);
    for (int k = 0; k < 200000; ++k) {
        const int32_t b = int32_t(rng() >> (8 + rng() % 24));
        add(b == 0 ? 0 : rng() % (uint32_t(b) + 1), b);
    }
    std::vector<int32_t> q(n.size());
    ViewerRatioIndexWide(int32_t(n.size()), n.data(), d.data(), q.data());
    for (size_t k = 0; k < n.size(); ++k) {
        const int64_t expect = d[k] == 0 ? 0 : int64_t{n[k]} * 4096 / d[k];
        ASSERT_EQ(q[k], expect) << n[k] << " / " << d[k];
    }
}

TEST(ViewerRender, NothingIsDrawnFromAPanoramaTheTablesDoNotFit) {
    ViewerState v = MakeViewer(800, 400);
    std::fill(v.frame.begin(), v.frame.end(), 0x12345678u);
    PrepareViewerMatrix(v);
    RasterizeViewer(v, FlatPanorama(600, 300, 100));  // another set's size
    RasterizeViewer(v, PixelImage{});                 // nothing allocated
    EXPECT_EQ(v.frame[0], 0x12345678u);
    EXPECT_EQ(CentrePixel(v), 0x12345678u);
    // Straight up, the ray's latitude is a quarter turn: row H, above the panorama; that
    // one pixel keeps its content while its neighbours are drawn.
    v.pitch = -90.0f;
    PrepareViewerMatrix(v);
    RasterizeViewer(v, FlatPanorama(800, 400, 100));
    EXPECT_EQ(CentrePixel(v), 0x12345678u);
    EXPECT_EQ(v.frame[0], PackBGR(99, 99, 99));
}

TEST(ViewerMotion, YawWrapsAndPitchIsHeld) {
    ViewerState v = MakeViewer(800, 400);
    v.moving = 1;
    v.yaw = 179.0f;
    v.ax = 0;
    v.px = 40;  // 0.05 degree per pixel: a step of 2
    AdvanceView(v, false);
    EXPECT_FLOAT_EQ(v.yaw, -179.0f);
    v.px = -40;
    AdvanceView(v, false);
    EXPECT_FLOAT_EQ(v.yaw, 179.0f);
    v.px = v.ax;
    v.py = 200;  // far below the anchor, for a long time
    v.ay = 0;
    for (int k = 0; k < 50; ++k) AdvanceView(v, false);
    EXPECT_EQ(v.pitch, 90.0f);
    v.py = -200;
    for (int k = 0; k < 50; ++k) AdvanceView(v, false);
    EXPECT_EQ(v.pitch, -90.0f);
}

TEST(ViewerMotion, ZoomStepsStopAtTheirLimits) {
    ViewerState v = MakeViewer(800, 400);
    v.zoomIn = 1;
    v.moving = 1;
    v.px = v.ax;
    int steps = 0;
    while (v.fov > 25.0f) {
        const ViewStep s = AdvanceView(v, false);
        EXPECT_TRUE(s.writeLabel);
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 49);
    EXPECT_NEAR(v.fov, 24.63f, 0.005f);
    EXPECT_EQ(ViewerZoomLabel(v.fov), "0.35");
    EXPECT_EQ(v.zoomIn, 1);
    AdvanceView(v, false);  // the next repaint clears the flags
    EXPECT_EQ(v.zoomIn, 0);
    EXPECT_EQ(v.moving, 0);
    EXPECT_NEAR(v.fov, 24.63f, 0.005f);

    ViewerState w = MakeViewer(800, 400);
    w.zoomOut = 1;
    steps = 0;
    while (w.fov < 100.0f) {
        AdvanceView(w, false);
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 22);
    EXPECT_NEAR(w.fov, 100.49f, 0.005f);
    ViewerState still = MakeViewer(800, 400);
    EXPECT_FALSE(AdvanceView(still, false).writeLabel);
    EXPECT_EQ(ViewerZoomLabel(65.0f), "0.93");
}

TEST(ViewerMotion, PanelCommandEndsAfter165Ticks) {
    ViewerState v = MakeViewer(800, 400);
    ViewerCommandFromPanel(v, kViewLeft);
    int repaints = 0;
    for (int k = 0; k < 400; ++k) repaints += ViewerTimerTick(v) ? 1 : 0;
    EXPECT_EQ(repaints, 165);
    EXPECT_EQ(v.command, kViewNone);
    EXPECT_EQ(v.ticks, 0);
    EXPECT_EQ(v.px - v.ax, -15);  // left: the view turns left while the command runs
    ViewerCommandFromPanel(v, kViewZoomOut);
    EXPECT_TRUE(ViewerTimerTick(v));
    EXPECT_EQ(v.zoomOut, 1);
    EXPECT_EQ(v.zoomIn, 0);
    ViewerStop(v);
    EXPECT_FALSE(ViewerTimerTick(v));
    EXPECT_EQ(v.zoomOut + v.zoomIn + v.moving + v.command, 0);
}

TEST(ViewerMotion, KeysSetPointerAnchorAndZoomFlags) {
    struct Case {
        int32_t key;
        int32_t dx, dy;
    };
    for (const Case& c :
         {Case{kViewLeft, -15, 0}, Case{kViewRight, 15, 0}, Case{kViewUp, 0, -15}, Case{kViewDown, 0, 15}}) {
        ViewerState v;
        v.command = kViewRight;
        v.px = 7;
        v.py = 9;
        ASSERT_TRUE(ViewerKeyDown(v, c.key));
        EXPECT_EQ(v.command, kViewNone);
        EXPECT_EQ(v.moving, 1);
        EXPECT_EQ(v.px - v.ax, c.dx) << c.key;
        EXPECT_EQ(v.py - v.ay, c.dy) << c.key;
        EXPECT_TRUE(ViewerKeyUp(v, c.key));
        EXPECT_EQ(v.moving, 0);
    }
    ViewerState v;
    EXPECT_TRUE(ViewerKeyDown(v, kViewZoomIn));
    EXPECT_EQ(v.zoomIn, 1);
    EXPECT_TRUE(ViewerKeyDown(v, kViewZoomOut));
    EXPECT_EQ(v.zoomIn, 0);
    EXPECT_EQ(v.zoomOut, 1);
    ViewerKeyUp(v, kViewZoomOut);
    EXPECT_EQ(v.zoomOut, 0);
    EXPECT_FALSE(ViewerKeyDown(v, 65));  // 'A'
}

TEST(ViewerMotion, DragTurnsUntilThePointerLeavesTheWindow) {
    ViewerState v = MakeViewer(800, 400);
    ViewerLeftDown(v, 100, 100);
    EXPECT_TRUE(ViewerMouseMove(v, 140, 100, true));
    EXPECT_EQ(v.command, kViewDrag);
    EXPECT_TRUE(AdvanceView(v, false).paint);
    EXPECT_FLOAT_EQ(v.yaw, -88.0f);
    const ViewStep s = AdvanceView(v, true);  // held outside the window: the drag ends
    EXPECT_FALSE(s.paint);
    EXPECT_EQ(v.moving + v.command, 0);
    EXPECT_EQ(v.press, kPressUp);
    EXPECT_FLOAT_EQ(v.yaw, -88.0f);
    // A move without the button only follows the pointer while moving.
    EXPECT_FALSE(ViewerMouseMove(v, 10, 10, false));
    EXPECT_EQ(v.px, 140);
    ViewerLeftDown(v, 5, 5);
    ViewerLeftUp(v);
    EXPECT_EQ(v.moving, 0);
    EXPECT_EQ(v.press, kPressUp);
}

}  // namespace
}  // namespace rr
