// The measures of the bench: a perfect panorama must score perfectly, a known fault by the
// amount it causes, and the grid's markers must be found where they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/truth_cases/measure.h"
#include "tools/truth_cases/scene.h"

using namespace truth;

TEST(TruthMeasure, SrgbCodesSurviveTheLinearRoundTrip) {
    for (int v = 0; v < 256; ++v) EXPECT_EQ(LinearToCode(SrgbToLinear(v / 255.0)), v) << v;
}

namespace {

// A scene of codes varying as a sine along the heading, period `period` pixels.
Rgb8 SineScene(int32_t width, double period) {
    Rgb8 s;
    s.Allocate(width, width / 2);
    for (int32_t t = 0; t < s.height; ++t)
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t v = uint8_t(std::lround(128 + 60 * std::sin(2 * kPi * c / period)));
            uint8_t* p = s.Pixel(c, t);
            p[0] = p[1] = p[2] = v;
        }
    return s;
}

}  // namespace

TEST(TruthMeasure, PsnrIsInfiniteOnTheSceneAndDropsAsAShiftPredicts) {
    const Rgb8 scene = SineScene(400, 40);
    const Rgb8 ideal = ToCodes(ResampleScene(ToLinear(scene), 400, 200));
    EXPECT_EQ(ideal.bytes, scene.bytes);
    EXPECT_TRUE(std::isinf(BandPsnr(scene, ideal)));
    for (int shift : {1, 2, 5}) {
        Rgb8 moved = scene;
        for (int32_t t = 0; t < scene.height; ++t)
            for (int32_t c = 0; c < scene.width; ++c)
                std::memcpy(moved.Pixel(c, t), scene.Pixel((c + shift) % scene.width, t), 3);
        // A sine of amplitude A moved by s of its period P differs by 2 A sin(pi s / P) cos(...):
        // mean square 2 A^2 sin^2(pi s / P).
        const double mse = 2 * 60.0 * 60.0 * std::pow(std::sin(kPi * shift / 40.0), 2);
        EXPECT_NEAR(BandPsnr(moved, ideal), 10 * std::log10(255.0 * 255.0 / mse), 0.1) << shift;
    }
}

TEST(TruthMeasure, TheBandLeavesThePolesOut) {
    Rgb8 scene = SineScene(360, 36);
    const Rgb8 ideal = scene;
    // Rows above 80 degrees: the top 10 of 180.
    for (int32_t t = 0; t < 10; ++t)
        for (int32_t c = 0; c < scene.width; ++c) scene.Pixel(c, t)[0] ^= 0xFF;
    EXPECT_TRUE(std::isinf(BandPsnr(scene, ideal)));
    scene.Pixel(0, 10)[0] ^= 1;
    EXPECT_FALSE(std::isinf(BandPsnr(scene, ideal)));
}

TEST(TruthMeasure, AreaAverageMeansLinearLight) {
    // Two columns, black and white, make one of their mean light: sRGB code 188, not 128.
    Rgb8 scene;
    scene.Allocate(8, 4);
    for (int32_t t = 0; t < 4; ++t)
        for (int32_t c = 0; c < 8; c += 2) std::memset(scene.Pixel(c, t), 255, 3);
    const Rgb8 half = ToCodes(ResampleScene(ToLinear(scene), 4, 2));
    for (uint8_t v : half.bytes) EXPECT_EQ(v, LinearToCode(0.5));
    EXPECT_EQ(LinearToCode(0.5), 188);
}

TEST(TruthMeasure, RegionMaeCountsOnlyItsRegion) {
    const Rgb8 ideal = SineScene(360, 36);
    Rgb8 pano = ideal;
    // Raise every pixel of headings 0..30 (columns 0..29) by 6 levels.
    for (int32_t t = 0; t < pano.height; ++t)
        for (int32_t c = 0; c < 30; ++c)
            for (int k = 0; k < 3; ++k) pano.Pixel(c, t)[k] = uint8_t(pano.Pixel(c, t)[k] + 6);
    const std::vector<Region> middles = ShotMiddles();
    EXPECT_NEAR(RegionMae(pano, ideal, middles[0]), 3.0, 0.05);  // half of shot 1's middle
    EXPECT_EQ(RegionMae(pano, ideal, middles[1]), 0.0);
}

TEST(TruthMeasure, BestRotationRecoversAKnownTurn) {
    const double half = 0.75 * kDeg;  // a turn of 1.5 degrees about a slanted axis
    const double ax = 0.3, ay = 0.9, az = std::sqrt(1 - 0.81 - 0.09);
    const std::array<double, 4> q{std::cos(half), ax * std::sin(half), ay * std::sin(half), az * std::sin(half)};
    std::vector<Vec3> from, to;
    for (const Marker& m : GridMarkers()) {
        from.push_back(WorldDirection(m.heading, m.elevation));
        to.push_back(Rotate(q, from.back()));
    }
    const std::array<double, 4> found = BestRotation(from, to);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[size_t(i)], q[size_t(i)], 1e-9);
}

TEST(TruthMeasure, MarkersOfTheIdealPanoramaAreFoundInPlace) {
    const Rgb8 pano = ToCodes(PaintScene(SyntheticScene::Grid, 1000, 500));
    const MarkerReport r = FindMarkers(pano);
    EXPECT_EQ(r.found, r.expected);
    EXPECT_EQ(r.expected, 240);
    EXPECT_LT(r.rms, 0.05);
    EXPECT_LT(r.worst, 0.1);
    EXPECT_LT(r.turnDeg, 0.002);
}

TEST(TruthMeasure, MarkersTellTheTurnOfATurnedPanorama) {
    // The grid seen through a turn of 1.2 degrees (heading 0.9, tilted 0.8 degrees): each
    // panorama pixel the mean of 3 x 3 bicubic samples of the scene in the turned direction.
    const LinearImage scene = PaintScene(SyntheticScene::Grid, 2000, 1000);
    const Vec3 axis{0.2, 0.6, std::sqrt(1 - 0.04 - 0.36)};
    const double half = 0.6 * kDeg;
    const std::array<double, 4> q{std::cos(half), axis.x * std::sin(half), axis.y * std::sin(half),
                                  axis.z * std::sin(half)};
    const std::array<double, 4> inverse{q[0], -q[1], -q[2], -q[3]};
    LinearImage turned;
    turned.Allocate(1000, 500);
    for (int32_t t = 0; t < 500; ++t)
        for (int32_t c = 0; c < 1000; ++c) {
            double sum[3] = {0, 0, 0};
            for (int b = 0; b < 3; ++b)
                for (int a = 0; a < 3; ++a) {
                    const Vec3 d = WorldDirection((c + (a + 0.5) / 3) * 0.36, 90 - (t + (b + 0.5) / 3) * 0.36);
                    double h, e;
                    HeadingElevation(Rotate(inverse, d), h, e);
                    const auto v = SampleScene(scene, h, e);
                    for (int k = 0; k < 3; ++k) sum[k] += v[size_t(k)];
                }
            for (int k = 0; k < 3; ++k) turned.Pixel(c, t)[k] = float(sum[k] / 9);
        }
    const MarkerReport r = FindMarkers(ToCodes(turned));
    EXPECT_EQ(r.found, 240);
    EXPECT_NEAR(r.turnDeg, 1.2, 0.01);
    EXPECT_LT(r.rmsAfterTurn, 0.1);
    EXPECT_GT(r.rms, 1.0);  // a turn of 1.2 degrees moves markers by several pixels
}
