// The bench's own camera and renderer against rays worked out by hand: if these conventions
// were wrong, every figure of the truth table would be wrong with them.
#include <gtest/gtest.h>

#include <cmath>

#include "core/image/parallel.h"
#include "tools/truth_cases/camera.h"
#include "tools/truth_cases/render.h"

using namespace truth;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(TruthCamera, WorldDirectionsByHand) {
    ExpectNear(WorldDirection(0, 0), {0, 0, 1});
    ExpectNear(WorldDirection(90, 0), {1, 0, 0});
    ExpectNear(WorldDirection(180, 0), {0, 0, -1});
    ExpectNear(WorldDirection(37, 90), {0, 1, 0});
    ExpectNear(WorldDirection(0, -90), {0, -1, 0});
    double h = 0, e = 0;
    HeadingElevation(WorldDirection(300, -20), h, e);
    EXPECT_NEAR(h, 300, 1e-9);
    EXPECT_NEAR(e, -20, 1e-9);
}

TEST(TruthCamera, OrientationsByHand) {
    // The shot's axis is its heading on the horizon.
    ExpectNear(WorldToCamera({120, 0, 0}, WorldDirection(120, 0)), {0, 0, 1});
    // 90 degrees to the right of the axis is the camera's x.
    ExpectNear(WorldToCamera({120, 0, 0}, WorldDirection(210, 0)), {1, 0, 0});
    // Pitch up by 10: the horizon ahead lies 10 degrees below the axis, the zenith 80 above it.
    ExpectNear(WorldToCamera({0, 10, 0}, WorldDirection(0, 0)), {0, -std::sin(10 * kDeg), std::cos(10 * kDeg)});
    ExpectNear(WorldToCamera({0, 10, 0}, WorldDirection(0, 90)), {0, std::cos(10 * kDeg), std::sin(10 * kDeg)});
    // Roll by 30: a ray to the right (x0 = 1, up = 0) becomes (cos 30, -sin 30, 0).
    ExpectNear(WorldToCamera({0, 0, 30}, WorldDirection(90, 0)), {std::cos(30 * kDeg), -std::sin(30 * kDeg), 0});
    // The inverse undoes every orientation.
    for (const Orientation& o : {Orientation{12.5, -3, 7}, Orientation{240.3, 0.7, -0.2}, Orientation{-5, 45, 90}})
        for (const Vec3& d : {WorldDirection(33, 12), WorldDirection(250, -71), WorldDirection(0, 89)})
            ExpectNear(CameraToWorld(o, WorldToCamera(o, d)), d);
}

TEST(TruthCamera, RayAt90DegreesLandsAtFTimesHOf90) {
    // Each projection: the zenith seen by a level shot lies 90 degrees above the axis, straight
    // up on the picture, at f h(90 degrees): f pi/2, f sqrt 2, 2 f and f.
    struct Row {
        Projection projection;
        double h90;
    };
    for (const Row& row : {Row{Projection::Equidistant, kPi / 2}, Row{Projection::Equisolid, std::sqrt(2.0)},
                           Row{Projection::Stereographic, 2.0}, Row{Projection::Orthographic, 1.0}}) {
        SCOPED_TRACE(ProjectionName(row.projection));
        Lens lens;
        lens.projection = row.projection;
        lens.f = 300;
        lens.cx = 749.5;
        lens.cy = 499.5;
        double x = 0, y = 0;
        ASSERT_TRUE(CameraToPicture(lens, WorldToCamera({0, 0, 0}, WorldDirection(0, 90)), x, y));
        EXPECT_NEAR(x, 749.5, 1e-9);
        EXPECT_NEAR(y, 499.5 - 300 * row.h90, 1e-9);
        // The axis lands on the circle centre.
        ASSERT_TRUE(CameraToPicture(lens, {0, 0, 1}, x, y));
        EXPECT_NEAR(x, 749.5, 1e-12);
        EXPECT_NEAR(y, 499.5, 1e-12);
        // A ray 90 degrees to the right lands right of the centre.
        ASSERT_TRUE(CameraToPicture(lens, WorldToCamera({0, 0, 0}, WorldDirection(90, 0)), x, y));
        EXPECT_NEAR(x, 749.5 + 300 * row.h90, 1e-9);
        EXPECT_NEAR(y, 499.5, 1e-9);
        // And the picture point leads back to the ray.
        Vec3 back;
        ASSERT_TRUE(PictureToCamera(lens, x, y, back));
        ExpectNear(back, {1, 0, 0}, 1e-9);
    }
}

TEST(TruthCamera, RaysBeyondTheFieldMissThePicture) {
    Lens lens;
    lens.f = 300;
    lens.fieldDeg = 180;
    double x, y;
    EXPECT_FALSE(CameraToPicture(lens, WorldDirection(91, 0), x, y));
    EXPECT_TRUE(CameraToPicture(lens, WorldDirection(89, 0), x, y));
    Vec3 c;
    EXPECT_FALSE(PictureToCamera(lens, 300 * kPi / 2 + 1, 0, c));
    lens.projection = Projection::Equisolid;
    lens.fieldDeg = 360;
    // Beyond r = 2 f no ray of an equisolid lens lands.
    EXPECT_FALSE(PictureToCamera(lens, 601, 0, c));
}

TEST(TruthCamera, VignettingIsOneOnTheAxisAndOnePlusAAt90) {
    Lens lens;
    lens.projection = Projection::Equisolid;
    lens.vigA = -0.3;
    lens.vigB = 0.05;
    EXPECT_DOUBLE_EQ(Vignetting(lens, 0), 1.0);
    EXPECT_NEAR(Vignetting(lens, kPi / 2), 1.0 - 0.3 + 0.05, 1e-12);
}

namespace {

// A scene dark everywhere but for a bright cap of radius 2 degrees around (heading,
// elevation).
LinearImage CapScene(double heading, double elevation) {
    LinearImage scene;
    scene.Allocate(720, 360);
    const Vec3 c = WorldDirection(heading, elevation);
    for (int32_t t = 0; t < scene.height; ++t)
        for (int32_t i = 0; i < scene.width; ++i) {
            const Vec3 d = WorldDirection((i + 0.5) * 0.5, 90 - (t + 0.5) * 0.5);
            const bool in = d.x * c.x + d.y * c.y + d.z * c.z > std::cos(2 * kDeg);
            float* p = scene.Pixel(i, t);
            p[0] = p[1] = p[2] = in ? 0.8f : 0.01f;
        }
    return scene;
}

// The brightness-weighted centre of the bright pixels of a picture.
void BrightCentre(const Rgb8& picture, double& x, double& y) {
    double sx = 0, sy = 0, sw = 0;
    for (int32_t j = 0; j < picture.height; ++j)
        for (int32_t i = 0; i < picture.width; ++i) {
            const double w = std::max(0.0, SrgbToLinear(picture.Pixel(i, j)[1] / 255.0) - 0.05);
            sx += w * i;
            sy += w * j;
            sw += w;
        }
    x = sx / sw;
    y = sy / sw;
}

}  // namespace

TEST(TruthRender, ACapLandsWhereTheLensPutsItsCentre) {
    // Shot 2 of a turned, tilted set through each lens: the bright cap's image is centred
    // (within a pixel: the cap's image is not quite symmetric) on the projection of its
    // centre, worked out from the conventions.
    for (Projection p : {Projection::Equidistant, Projection::Equisolid, Projection::Stereographic}) {
        SCOPED_TRACE(ProjectionName(p));
        CaseSpec spec;
        spec.projection = p;
        spec.departures[1].orientation = {2.0, 1.0, -1.5};
        SetTruth set = SetFor(spec, 300, 200);
        const LinearImage scene = CapScene(165, 30);  // 45 degrees right of shot 2's axis, 30 up
        const Rgb8 picture = RenderPicture(scene, set, 1, 3);
        double x = 0, y = 0, bx = 0, by = 0;
        ASSERT_TRUE(CameraToPicture(set.lens, WorldToCamera(set.shots[1].orientation, WorldDirection(165, 30)), x, y));
        EXPECT_GT(x, set.lens.cx + 20);  // right of the centre
        EXPECT_LT(y, set.lens.cy - 10);  // above it
        BrightCentre(picture, bx, by);
        EXPECT_NEAR(bx, x, 0.5);
        EXPECT_NEAR(by, y, 0.5);
    }
}

TEST(TruthRender, ExposureAndDarkeningActOnLinearLight) {
    // A uniform scene: the centre pixel is the scene times the exposure, encoded; the rim
    // of a darkened lens is darker by the polynomial; outside the circle is black.
    LinearImage scene;
    scene.Allocate(64, 32);
    for (float& v : scene.rgb) v = 0.2f;
    CaseSpec spec;
    spec.vigA = -0.3;
    spec.departures[0].exposure = 1.2;
    const SetTruth set = SetFor(spec, 151, 101);
    const Rgb8 picture = RenderPicture(scene, set, 0, 2);
    EXPECT_EQ(picture.Pixel(75, 50)[0], LinearToCode(0.2 * 1.2));
    // 90 degrees off the axis, to the left: V = 0.7.
    const int32_t left = int32_t(std::lround(set.lens.cx - set.lens.f * kPi / 2));
    EXPECT_NEAR(picture.Pixel(left, 50)[1], LinearToCode(0.2 * 1.2 * 0.7), 1);
    EXPECT_EQ(picture.Pixel(0, 0)[2], 0);
    EXPECT_EQ(picture.Pixel(150, 100)[2], 0);
}

TEST(TruthRender, ThreadsGiveTheSerialPicture) {
    const LinearImage scene = CapScene(20, 10);
    CaseSpec spec;
    spec.projection = Projection::Equisolid;
    const SetTruth set = SetFor(spec, 240, 160);
    rr::SetThreadCount(1);
    const Rgb8 serial = RenderPicture(scene, set, 0, 4);
    rr::SetThreadCount(3);
    const Rgb8 threaded = RenderPicture(scene, set, 0, 4);
    rr::SetThreadCount(0);
    EXPECT_EQ(serial.bytes, threaded.bytes);
}
