// The fine render: its sampler (the 128-bit kernel against the plain one), its grid of places
// (against the exact chain), the same bytes on any number of threads, and, on a set of a
// known scene, how close it comes against the engine's own panorama: the error in the middle
// of Sorvi 1, where the seams are, the geometry of the scene's posts, the last rows.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/engine/set_plan.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/image/cpu_features.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/render/picture_sampler.h"
#include "core/render/render.h"
#include "core/render/sorvi_grid.h"

namespace rr {
namespace {

constexpr double kDeg = kPi / 180.0;

PixelImage Noise(int32_t w, int32_t h, uint32_t seed) {
    PixelImage p;
    p.Allocate(w, h);
    for (uint32_t& v : p.pixels) {
        seed = seed * 1664525u + 1013904223u;
        v = seed >> 8;
    }
    return p;
}

TEST(PictureSampler, TheVectorKernelEqualsThePlainOneBitForBit) {
    const PixelImage p = Noise(37, 23, 7);
    const double points[][2] = {{10.25, 7.5}, {0.0, 0.0}, {-0.75, 3.2},  {36.9, 22.1},   {18.0, 11.0}, {-3.0, -3.0},
                                {40.5, 5.5},  {1e9, 4},   {35.49, 0.51}, {2.0001, 20.9}, {-1e9, -1e9}, {12.5, -1.5}};
    // The 128-bit kernel, and the 256-bit one where the processor has it.
    for (const bool wide : {false, true}) {
        UseWideKernels(wide);
        for (const auto& pt : points) {
            SCOPED_TRACE(testing::Message() << (wide ? "wide " : "narrow ") << pt[0] << ", " << pt[1]);
            const auto a = SamplePicturePlain(p, pt[0], pt[1]);
            const auto b = SamplePicture(p, pt[0], pt[1]);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(a[size_t(c)], b[size_t(c)]);
        }
    }
    UseWideKernels(true);
    // At a pixel's centre the cubic convolution gives that pixel.
    const auto at = SamplePicture(p, 9.0, 4.0);
    EXPECT_FLOAT_EQ(at[1], float((p.At(9, 4) >> 8) & 255u));
    // Beyond the edges black comes in.
    const auto far = SamplePicture(p, -5.0, 4.0);
    EXPECT_EQ(far[0] + far[1] + far[2], 0.0f);
}

Settings SampleSetSettings(const SampleLens& lens, bool cameraPlaces) {
    Settings s;
    s.live = SampleSettings(lens, s.live);
    if (cameraPlaces) {
        // The true places of the sample's shots: the Sorvis at their headings, no row above.
        s.camera.shotsGiven = true;
        s.camera.shot[1].heading = 120.0;
        s.camera.shot[2].heading = 240.0;
    }
    return s;
}

// A sample set of the known scene, opened through the engine, with its pictures kept.
struct Opened {
    Settings settings;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::array<PixelImage, 3> pictures;
    RenderSource source;
};

void OpenSample(Opened& o, int32_t width, int32_t height, bool cameraPlaces, const SampleShot* shots = nullptr) {
    const SampleLens lens = MakeSampleLens(width, height);
    o.settings = SampleSetSettings(lens, cameraPlaces);
    const SampleShot ideal[3];
    for (int k = 0; k < 3; ++k) RenderSamplePicture(lens, k, (shots ? shots : ideal)[k], o.pictures[size_t(k)]);
    Engine& e = *o.engine;
    e.settings = &o.settings;
    e.seamIndex = o.settings.live.seamIndex;
    SetWorkingSize(e, lens.side);
    const SquareWindow window{o.settings.live.savedShiftX, o.settings.live.savedShiftY};
    for (int32_t slot = 1; slot <= 3; ++slot) {
        CutFisheyeSquare(o.pictures[size_t(slot - 1)], o.settings.live.fisheyeMode, window, lens.side, e.source);
        LoadSorvi(e, slot);
    }
    CompileLoadedSet(e, o.settings);
    o.source.frame = {lens.side, o.settings.live.fisheyeMode, window.shiftX, window.shiftY, width, height};
    for (int k = 0; k < 3; ++k) o.source.pictures[size_t(k)] = &o.pictures[size_t(k)];
}

TEST(SorviGrid, PlacesEveryPixelWithinAHundredthOfTheExactChain) {
    Opened o;
    OpenSample(o, 400, 300, true);
    Engine& e = *o.engine;
    // A Sorvi turned on top of its stitching, and one stitched through a tilted equisolid lens.
    ChainStep turn;
    turn.kind = ChainStep::kRotate;
    turn.degrees = 7.5f;
    SorviChain turned = e.placedChain[1];
    turned.steps.push_back(turn);
    SorviChain tilted = e.placedChain[2];
    tilted.steps[1].projection = LensProjection::kEquisolid;
    tilted.steps[1].pitch = 4.0f;
    tilted.steps[1].roll = -3.0f;
    for (const SorviChain* chain : {&e.placedChain[0], &turned, &tilted}) {
        const SorviGrid g = BuildSorviGrid(*chain, o.source.frame, SorviGridStep(e.N), 24);
        double worst = 0.0;
        for (double y = -2.0; y < e.N + 2; y += 0.73)
            for (double x = -2.0; x < e.N + 2; x += 1.37) {
                double gx, gy, ex, ey;
                float gf, ef, footprint;
                size_t cell;
                if (!g.At(x, y, gx, gy, gf, footprint, cell) || !ExactPlace(*chain, o.source.frame, x, y, ex, ey, ef))
                    continue;
                worst = std::max(worst, std::hypot(gx - ex, gy - ey));
            }
        EXPECT_LT(worst, 0.01);
    }
}

TEST(FineRender, GivesTheSameBytesOnOneTwoAndThreeThreadsAndWithThePlainKernels) {
    Opened o;
    OpenSample(o, 260, 180, true);
    RenderValues v = RenderValuesOf(*o.engine);
    v.gaussian = 1;  // the block means too
    v.sharpenCount = 1;
    std::vector<PixelImage> results;
    std::vector<std::vector<uint16_t>> deeps;
    auto render = [&] {
        RenderOptions options;
        options.deep = true;
        RenderResult r = RenderPanorama(o.source, v, options);
        ASSERT_TRUE(r.ok) << r.reason;
        results.push_back(std::move(r.image));
        deeps.push_back(std::move(r.deep));
    };
    for (int threads : {1, 2, 3}) {
        SetThreadCount(threads);
        render();
    }
    SetThreadCount(0);
    UseWideKernels(false);
    render();
    UseWideKernels(true);
    ASSERT_EQ(results.size(), 4u);
    for (size_t i = 1; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(results[0].pixels == results[i].pixels);
        EXPECT_TRUE(deeps[0] == deeps[i]);
    }
}

// Mean absolute error against the scene over panorama pixels whose heading lies within
// `halfWidth` degrees of `heading` and whose elevation lies within `halfHeight` of the horizon.
double RegionError(const PixelImage& pano, double heading, double halfWidth, double halfHeight, int32_t rowsLo = -1,
                   int32_t rowsHi = -1) {
    const int32_t W = pano.width, H = pano.height;
    double sum = 0.0;
    int64_t n = 0;
    for (int32_t r = 0; r < H; ++r) {
        const double e = (r + 0.5) * 180.0 / H - 90.0;
        if (rowsLo >= 0 ? (r < rowsLo || r > rowsHi) : std::fabs(e) > halfHeight) continue;
        for (int32_t c = 0; c < W; ++c) {
            const double h = (c + 0.5) * 360.0 / W;
            if (std::fabs(std::remainder(h - heading, 360.0)) > halfWidth) continue;
            const uint32_t want = SampleSceneColour(h * kDeg, e * kDeg), got = pano.At(c, r);
            for (int ch = 0; ch < 3; ++ch)
                sum += std::fabs(double((want >> (8 * ch)) & 255u) - double((got >> (8 * ch)) & 255u));
            n += 3;
        }
    }
    return n ? sum / double(n) : 0.0;
}

TEST(FineRender, ErrsAtMostHalfAsMuchAsTheEnginesPanoramaInTheMiddleOfSorvi1) {
    Opened o;
    OpenSample(o, 600, 450, true);
    const RenderResult fine = RenderPanorama(o.source, RenderValuesOf(*o.engine), RenderOptions{});
    ASSERT_TRUE(fine.ok);
    const double exact = RegionError(o.engine->panorama, 0.0, 30.0, 30.0);
    const double sharp = RegionError(fine.image, 0.0, 30.0, 30.0);
    EXPECT_LE(sharp, 0.5 * exact) << "fine " << sharp << ", engine " << exact;
    // And over the whole band, seams included, it is closer too.
    EXPECT_GT(ScenePsnr(fine.image), ScenePsnr(o.engine->panorama) + 3.0);
}

// Where the posts of the scene stand along the horizon's row: the dark dips' centroids.
std::vector<double> PostColumns(const PixelImage& pano, int32_t row) {
    std::vector<double> out;
    const int32_t W = pano.width;
    for (int32_t post = 0; post < 12; ++post) {
        const double centre = (post * 30.0) * W / 360.0 - 0.5;
        double sum = 0.0, weight = 0.0;
        const int32_t c0 = int32_t(std::lround(centre));
        // Darkness against the background either side (the scene's hue changes with heading).
        auto green = [&](int32_t c) { return double((pano.At((c + 2 * W) % W, row) >> 8) & 255u); };
        const double left = green(c0 - 12), right = green(c0 + 12);
        for (int32_t dc = -8; dc <= 8; ++dc) {
            const double bg = left + (right - left) * (dc + 12) / 24.0;
            const double dark = std::max(0.0, bg - green(c0 + dc));
            sum += dark * (c0 + dc);
            weight += dark;
        }
        out.push_back(weight > 0 ? sum / weight : -1.0);
    }
    return out;
}

// Where the placement alone decides (outside the seams) the posts stand where the engine's
// panorama puts them; every post, in the seams too, stands at its heading (the engine's seam
// blends read some Sorvis a column off and move what they show there by up to a pixel).
TEST(FineRender, PutsTheScenesPostsWhereTheEnginesPanoramaPutsThem) {
    Opened o;
    OpenSample(o, 800, 600, true);
    const Engine& e = *o.engine;
    const RenderResult fine = RenderPanorama(o.source, RenderValuesOf(e), RenderOptions{});
    ASSERT_TRUE(fine.ok);
    const int32_t row = e.H / 2 - e.H / 36;  // 5 degrees below the horizon
    const auto a = PostColumns(e.panorama, row), b = PostColumns(fine.image, row);
    auto inSeam = [&](double c) {
        const double seams[3][2] = {{e.X3 - 1.0, double(e.half)},
                                    {e.W - e.half - 1.0, e.W - e.half - 1.0 + SeamOverlap(e, 2)},
                                    {double(e.X2), e.X2 + SeamOverlap(e, 3) - 1.0}};
        for (const auto& s : seams)
            if (c >= s[0] - 8 && c <= s[1] + 8) return true;
        return false;
    };
    int outside = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double truth = i * 30.0 * e.W / 360.0 - 0.5;
        EXPECT_NEAR(std::remainder(b[i] - truth, double(e.W)), 0.0, 0.1) << "post " << i;
        if (inSeam(truth)) continue;
        EXPECT_NEAR(a[i], b[i], 0.1) << "post " << i;
        ++outside;
    }
    EXPECT_GE(outside, 3);
}

TEST(FineRender, FillsTheLastRowsDownToTheNadir) {
    Opened o;
    OpenSample(o, 400, 300, true);
    const RenderResult fine = RenderPanorama(o.source, RenderValuesOf(*o.engine), RenderOptions{});
    ASSERT_TRUE(fine.ok);
    // The engine leaves Sorvi 2's and 3's share of its bottom two rows as they were; the fine
    // render shows the ground there.
    const double engine = RegionError(o.engine->panorama, 180.0, 150.0, 0.0, 0, 1);
    const double sharp = RegionError(fine.image, 180.0, 150.0, 0.0, 0, 1);
    EXPECT_LT(sharp, 6.0);
    EXPECT_GT(engine, 2.0 * sharp);
}

TEST(FineRender, AnotherWidthShowsTheSameAndTheStartValuesChangeNothing) {
    Opened o;
    OpenSample(o, 400, 300, true);
    RenderOptions half;
    half.width = o.engine->W / 2;
    const RenderResult small = RenderPanorama(o.source, RenderValuesOf(*o.engine), half);
    ASSERT_TRUE(small.ok);
    EXPECT_EQ(small.image.width, o.engine->W / 2);
    EXPECT_EQ(small.image.height, o.engine->H / 2);
    EXPECT_GT(ScenePsnr(small.image), 38.0);

    // Pictures all black: black stays black (the engine's start values add 1 to every channel).
    std::array<PixelImage, 3> black;
    for (auto& p : black) p.Allocate(400, 300);
    RenderSource dark = o.source;
    for (int k = 0; k < 3; ++k) dark.pictures[size_t(k)] = &black[size_t(k)];
    const RenderResult r = RenderPanorama(dark, RenderValuesOf(*o.engine), RenderOptions{});
    ASSERT_TRUE(r.ok);
    uint32_t any = 0;
    for (int32_t y = 0; y < r.image.height; ++y)
        for (int32_t x = 0; x < r.image.width; ++x) any |= r.image.At(x, y) & 0x00FFFFFFu;
    EXPECT_EQ(any, 0u);

    RenderOptions odd;
    odd.width = 301;
    EXPECT_FALSE(RenderPanorama(o.source, RenderValuesOf(*o.engine), odd).ok);
}

TEST(FineRender, ThePlanRendersWhatTheEngineRenders) {
    Opened o;
    OpenSample(o, 300, 220, true);
    const SetPlan plan = PlanCompiledSet(o.settings, o.engine->N);
    const RenderResult a = RenderPanorama(o.source, RenderValuesOf(plan, o.engine->N), RenderOptions{});
    RenderValues v = RenderValuesOf(*o.engine);
    const RenderResult b = RenderPanorama(o.source, v, RenderOptions{});
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_TRUE(a.image.pixels == b.image.pixels);
}

}  // namespace
}  // namespace rr
