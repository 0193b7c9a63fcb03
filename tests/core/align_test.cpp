// The automatic alignment on pictures of a known scene rendered through known cameras: a level
// rig stays level, turned and tilted shots, other lenses, exposures and darkening are found,
// the same on any number of threads; a blank or repeated shot changes nothing; the small
// solver on known systems; levelling from the scene.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/align/align.h"
#include "core/align/level.h"
#include "core/align/luma_pyramid.h"
#include "core/align/rig.h"
#include "core/align/rig_fit.h"
#include "core/engine/camera_model.h"
#include "core/engine/pipeline.h"
#include "core/engine/set_plan.h"
#include "core/fisheye/sample_scene.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/render/render.h"

namespace rr {
namespace {

constexpr double kDeg = kPi / 180.0;
constexpr int32_t kWidth = 480, kHeight = 360;  // pictures; the square's side is the height

// A set's pictures rendered through a camera: the sample scene seen by each shot through the
// lens, exposure and darkening applied to light (through the display gamma), black beyond the
// circle's rim. Picture pixels are sampled at 2 x 2 points.
struct Truth {
    LensProjection projection = LensProjection::kEquidistant;
    double dist = 1.0;    // the distance that puts 90 degrees where the lens puts it
    double lens = 0.967;  // savedZoom: the circle's diameter over the square's side
    double centreX = 0.0, centreY = 0.0;
    double vignetting[2] = {0.0, 0.0};
    std::array<ShotValues, 3> shot{ShotValues{0.0}, ShotValues{120.0}, ShotValues{240.0}};
};

SquareFrame Frame() { return {kHeight, 2, (kWidth - kHeight) / 2, 0, kWidth, kHeight}; }

std::array<PixelImage, 3> RenderSet(const Truth& t) {
    std::array<PixelImage, 3> pictures;
    const SquareFrame f = Frame();
    const double c = LoadingScale(float(t.lens));
    const double rim = t.lens * kHeight / 2.0;
    for (int k = 0; k < 3; ++k) {
        const ShotValues& s = t.shot[size_t(k)];
        const ShotView v =
            MakeShotView(kHeight, c, t.dist, t.dist, t.projection, t.centreX, t.centreY, s.heading, s.pitch, s.roll);
        PixelImage& p = pictures[size_t(k)];
        p.Allocate(kWidth, kHeight);
        ForEachRowBlock(0, kHeight, [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    double sum[3] = {0, 0, 0};
                    int n = 0;
                    for (double oy : {-0.25, 0.25})
                        for (double ox : {-0.25, 0.25}) {
                            const double sx = x + ox - f.shiftX, sy = y + oy;
                            const double dx = (sx - v.centreX) / v.scaleX, dy = (sy - v.centreY) / v.scaleY;
                            const double g = std::hypot(dx, dy);
                            if (std::hypot(sx - v.centreX, sy - v.centreY) > rim) continue;
                            const double alpha = LensAngle(t.projection, g);
                            const double cam[3] = {g > 0 ? std::sin(alpha) * dx / g : 0.0,
                                                   g > 0 ? std::sin(alpha) * dy / g : 0.0, std::cos(alpha)};
                            double w[3];
                            for (int i = 0; i < 3; ++i)
                                w[i] = v.rot[0][i] * cam[0] + v.rot[1][i] * cam[1] + v.rot[2][i] * cam[2];
                            const uint32_t colour = SampleSceneColour(std::atan2(w[0], w[2]), std::asin(w[1]));
                            const double light = PhotometricFactor(s.exposure, t.vignetting, g / (kPi / 2.0));
                            for (int ch = 0; ch < 3; ++ch) sum[ch] += ((colour >> (8 * ch)) & 255u) / light;
                            ++n;
                        }
                    uint32_t word = 0;
                    for (int ch = 0; ch < 3; ++ch)
                        word |= uint32_t(std::clamp<long>(std::lround(sum[ch] / 4.0), 0, 255)) << (8 * ch);
                    p.At(x, y) = n ? word : 0u;
                }
        });
    }
    return pictures;
}

// The settings a set is opened with: the lens value, nominal distances, the window.
Settings StartSettings(const Truth& t) {
    Settings s;
    s.live.savedZoom = float(t.lens);
    s.live.distanceHorz = s.live.distanceVert = 1.0f;
    s.live.fisheyeMode = 2;
    s.live.savedShiftX = Frame().shiftX;
    s.live.savedShiftY = 0;
    // The record's start places of Sorvi 2 and 3 at their nominal headings.
    s.live.xPosSorvi2 = s.live.xPosSorvi3 = 1;
    return s;
}

AlignOutcome Align(const std::array<PixelImage, 3>& pictures, const Settings& start) {
    AlignInput in;
    for (int k = 0; k < 3; ++k) in.pictures[size_t(k)] = &pictures[size_t(k)];
    in.frame = Frame();
    in.settings = start;
    return FindCameraAlignment(in);
}

TEST(RigSolver, SolvesKnownSystemsAndRefusesAnIndefiniteOne) {
    std::vector<double> x;
    ASSERT_TRUE(align::SolveSymmetric({4.0}, {2.0}, 1, x));
    EXPECT_DOUBLE_EQ(x[0], 0.5);
    // A = [[4, 2, 0], [2, 5, 1], [0, 1, 3]], x = (1, -2, 3).
    const std::vector<double> A = {4, 2, 0, 2, 5, 1, 0, 1, 3};
    const std::vector<double> want = {1, -2, 3};
    std::vector<double> b(3, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[size_t(i)] += A[size_t(3 * i + j)] * want[size_t(j)];
    ASSERT_TRUE(align::SolveSymmetric(A, b, 3, x));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[size_t(i)], want[size_t(i)], 1e-12);
    EXPECT_FALSE(align::SolveSymmetric({1, 2, 2, 1}, {1, 1}, 2, x));  // eigenvalues 3 and -1
}

// The pyramid halves down to the coarsest height and leaves empty the levels finer than the
// first one within the finest height; a picture already that small keeps its own level.
TEST(LumaPyramid, KeepsTheLevelsBetweenTheFinestAndTheCoarsestHeight) {
    PixelImage picture;
    picture.Allocate(1600, 1200);
    for (uint32_t& w : picture.pixels) w = 0x00606060u;
    struct Case {
        int32_t finestHeight, finest;
    };
    for (const Case c : {Case{2000, 0}, Case{1200, 0}, Case{700, 1}, Case{100, 3}}) {
        SCOPED_TRACE(c.finestHeight);
        const align::LumaPyramid p = align::BuildLumaPyramid(picture, 150, c.finestHeight);
        ASSERT_EQ(p.levels.size(), 4u);  // 1200, 600, 300, 150 rows
        EXPECT_EQ(align::FinestLevel(p), c.finest);
        for (int32_t l = 0; l < 4; ++l) EXPECT_EQ(p.levels[size_t(l)].height, l < c.finest ? 0 : 1200 >> l) << l;
    }
}

// The whole panorama's turn is its frame's, shot 1's: moving shots 2 and 3 turns it by nothing
// (a mean over the shots would read a third of their turn), turning shot 1 turns it all.
TEST(RigTurn, TheWholePanoramaTurnsWithShotOneOnly) {
    align::Rig a;
    a.v[align::kHeading2] = 120.0;
    a.v[align::kHeading3] = 240.0;
    struct Case {
        const char* name;
        double heading1, pitch1, heading2, pitch3;
        double whole, tilt, shot2, shot3;
    } const cases[] = {
        {"shots 2 and 3 moved", 0.0, 0.0, 0.9, 0.6, 0.0, 0.0, 0.9, 0.6},
        {"shot 1 pitched", 0.0, 0.5, 0.0, 0.0, 0.5, 0.5, 0.0, 0.0},
        {"shot 1 turned about the vertical", 2.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        align::Rig b = a;
        b.heading1 += c.heading1;
        b.pitch1 += c.pitch1;
        b.v[align::kHeading2] += c.heading2;
        b.v[align::kPitch3] += c.pitch3;
        double whole, tilt, shot2, shot3, unused;
        align::WholeTurn(a, b, whole, tilt);
        align::ShotTurn(a, b, 1, shot2, unused);
        align::ShotTurn(a, b, 2, shot3, unused);
        EXPECT_NEAR(whole, c.whole, 1e-6);
        EXPECT_NEAR(tilt, c.tilt, 1e-6);
        EXPECT_NEAR(shot2, c.shot2, 1e-6);
        EXPECT_NEAR(shot3, c.shot3, 1e-6);
    }
}

// The level rig: nothing turns, the shots stay where they are.
TEST(Alignment, KeepsALevelRigLevel) {
    Truth t;
    const AlignOutcome o = Align(RenderSet(t), StartSettings(t));
    ASSERT_TRUE(o.ran) << o.doubt;
    EXPECT_FALSE(o.doubtful) << o.doubt;
    EXPECT_LT(o.turnDegrees, 0.05);
    EXPECT_LT(o.tiltDegrees, 0.05);
    const CameraValues& c = o.found.camera;
    EXPECT_EQ(c.projection, LensProjection::kEquidistant);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(std::remainder(c.shot[size_t(k)].heading - t.shot[size_t(k)].heading, 360.0), 0.0, 0.03) << k;
        EXPECT_NEAR(c.shot[size_t(k)].pitch, 0.0, 0.03) << k;
        EXPECT_NEAR(c.shot[size_t(k)].roll, 0.0, 0.03) << k;
    }
}

// Each departure of a set found again: the shots' headings, pitches and rolls, the lens's
// projection and field, the exposures (against shot 1's), the darkening.
TEST(Alignment, FindsTheCameraAPictureSetWasMadeWith) {
    struct Case {
        const char* name;
        Truth truth;
    };
    std::vector<Case> cases;
    {
        Truth t;
        t.shot[1] = {122.5, -0.7, 0.8, 1.0};
        t.shot[2] = {238.2, 0.9, -0.6, 1.0};
        cases.push_back({"turned and tilted", t});
    }
    {
        Truth t;
        t.projection = LensProjection::kEquisolid;
        cases.push_back({"equisolid", t});
    }
    {
        Truth t;
        t.projection = LensProjection::kStereographic;
        t.dist = 1.02;
        cases.push_back({"stereographic, another field", t});
    }
    {
        // A narrower field than the start's (the search must look below the start's too).
        Truth t;
        t.dist = 0.955;
        cases.push_back({"a narrower field", t});
    }
    {
        Truth t;
        t.shot[1].exposure = 1.2;
        t.shot[2].exposure = 0.8;
        t.vignetting[0] = -0.3;
        cases.push_back({"exposure and darkening", t});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Truth& t = c.truth;
        const AlignOutcome o = Align(RenderSet(t), StartSettings(t));
        ASSERT_TRUE(o.ran) << o.doubt;
        EXPECT_TRUE(o.improved);
        const CameraValues& f = o.found.camera;
        EXPECT_EQ(f.projection, t.projection);
        EXPECT_NEAR(o.found.live.distanceHorz, t.dist, 0.006);
        for (int k = 1; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_NEAR(std::remainder(f.shot[size_t(k)].heading - t.shot[size_t(k)].heading, 360.0), 0.0, 0.05);
            EXPECT_NEAR(f.shot[size_t(k)].pitch, t.shot[size_t(k)].pitch, 0.05);
            EXPECT_NEAR(f.shot[size_t(k)].roll, t.shot[size_t(k)].roll, 0.08);
            EXPECT_NEAR(f.shot[size_t(k)].exposure / f.shot[0].exposure, t.shot[size_t(k)].exposure, 0.02);
        }
        EXPECT_NEAR(f.vignetting[0] + f.vignetting[1], t.vignetting[0] + t.vignetting[1], 0.04);
        EXPECT_LT(o.mismatchAfter, o.mismatchBefore);
        EXPECT_EQ(AlignmentReport(o).find("inf"), std::string::npos);
    }
}

TEST(Alignment, FindsTheSameOnOneTwoAndThreeThreads) {
    Truth t;
    t.shot[1] = {121.0, 0.4, -0.3, 1.1};
    const auto pictures = RenderSet(t);
    std::vector<AlignOutcome> outcomes;
    for (int threads : {1, 2, 3}) {
        SetThreadCount(threads);
        outcomes.push_back(Align(pictures, StartSettings(t)));
    }
    SetThreadCount(0);
    for (size_t i = 1; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].mismatchAfter, outcomes[0].mismatchAfter);
        for (int k = 0; k < 3; ++k) {
            const ShotValues &a = outcomes[0].found.camera.shot[size_t(k)],
                             &b = outcomes[i].found.camera.shot[size_t(k)];
            EXPECT_EQ(a.heading, b.heading);
            EXPECT_EQ(a.pitch, b.pitch);
            EXPECT_EQ(a.roll, b.roll);
            EXPECT_EQ(a.exposure, b.exposure);
        }
    }
}

// A blank shot or a shot repeated: the search says why it doubts and changes nothing.
TEST(Alignment, ChangesNothingWhenTheOverlapsCannotBeTrusted) {
    Truth t;
    auto blank = RenderSet(t);
    for (uint32_t& w : blank[1].pixels) w = 0x00808080u;
    auto repeated = RenderSet(t);
    repeated[2] = repeated[0];
    for (const auto* pictures : {&blank, &repeated}) {
        const Settings start = StartSettings(t);
        const AlignOutcome o = Align(*pictures, start);
        EXPECT_TRUE(o.doubtful);
        EXPECT_FALSE(o.doubt.empty());
        EXPECT_FALSE(o.found.camera.shotsGiven);
        EXPECT_NE(AlignmentReport(o).find("warning"), std::string::npos);
    }
    // Asked to stop, it stops with the start.
    AlignInput in;
    const auto pictures = RenderSet(t);
    for (int k = 0; k < 3; ++k) in.pictures[size_t(k)] = &pictures[size_t(k)];
    in.frame = Frame();
    in.settings = StartSettings(t);
    // (Stopped once a quarter is done.)
    class StopAtAQuarter : public Progress {
    public:
        bool Advance(double f) override { return f < 0.25; }
    } progress;
    const AlignOutcome stopped = FindCameraAlignment(in, progress);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.found.camera.shotsGiven);
}

// A panorama of the scene (its posts stand upright) turned by a known small turn: the
// levelling finds the turn, and the levelled camera takes it back.
TEST(Level, FindsAKnownTurnAndTakesItBack) {
    Truth t;
    const auto pictures = RenderSet(t);
    Settings s = StartSettings(t);
    s.camera.shotsGiven = true;
    s.camera.shot = t.shot;
    auto render = [&](const CameraValues& camera) {
        Settings with = s;
        with.camera = camera;
        RenderSource src;
        src.frame = Frame();
        for (int k = 0; k < 3; ++k) src.pictures[size_t(k)] = &pictures[size_t(k)];
        return RenderPanorama(src, RenderValuesOf(PlanCompiledSet(with, kHeight), kHeight), RenderOptions{}).image;
    };
    const LevelOutcome level = FindLevel(render(s.camera));
    EXPECT_TRUE(level.found) << level.reason;
    EXPECT_LT(level.TurnDegrees(), 0.05);
    const CameraValues turned = TurnedCamera(s.camera, 0.8, -0.5);
    const LevelOutcome found = FindLevel(render(turned));
    ASSERT_TRUE(found.found) << found.reason;
    EXPECT_NEAR(found.turnX, 0.8, 0.1);
    EXPECT_NEAR(found.turnZ, -0.5, 0.1);
    const CameraValues back = LevelledCamera(turned, found.turnX, found.turnZ);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(std::remainder(back.shot[size_t(k)].heading - t.shot[size_t(k)].heading, 360.0), 0.0, 0.1);
        EXPECT_NEAR(back.shot[size_t(k)].pitch, 0.0, 0.1);
        EXPECT_NEAR(back.shot[size_t(k)].roll, 0.0, 0.1);
    }
    // A texture without upright or level edges says nothing.
    PixelImage noise;
    noise.Allocate(720, 360);
    uint32_t seed = 5;
    for (uint32_t& w : noise.pixels) {
        seed = seed * 1664525u + 1013904223u;
        w = (seed >> 8) & 0x00FFFFFFu;
    }
    EXPECT_FALSE(FindLevel(noise).found);
}

}  // namespace
}  // namespace rr
