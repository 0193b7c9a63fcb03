// The one camera model: the lens's projections, the camera file beside the settings record,
// the chain every Sorvi keeps, the direct view of a shot the alignment uses, and the plan of a
// compiled set — each held against the others and against what the engine does.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine/camera_model.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/set_plan.h"
#include "core/engine/sorvi_chain.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/image/numerics.h"
#include "core/settings/camera_values.h"

namespace rr {
namespace {

// All four projections, so each property below is checked for every lens shape.
constexpr LensProjection kAll[] = {LensProjection::kEquidistant, LensProjection::kEquisolid,
                                   LensProjection::kStereographic, LensProjection::kOrthographic};

// Each projection is scaled so that 90 degrees off the axis lands at radius pi/2. LensAngle undoes
// LensRadius to 1e-12 from 0 to 89 degrees.
TEST(LensProjections, NinetyDegreesLandAtTheSameRadiusAndTheInverseTakesItBack) {
    for (LensProjection p : kAll) {
        SCOPED_TRACE(LensProjectionName(p));
        EXPECT_NEAR(LensRadius(p, kPi / 2.0), kPi / 2.0, 1e-12);
        for (double deg : {0.0, 1.0, 30.0, 60.0, 89.0})
            EXPECT_NEAR(LensAngle(p, LensRadius(p, deg * kPi / 180.0)), deg * kPi / 180.0, 1e-12);
    }
    // The shapes differ where it matters: 60 degrees off the axis.
    const double a = 60.0 * kPi / 180.0;
    // At 60 degrees the equidistant radius is 1.047, while equisolid gives 1.111 (the division by
    // sin(pi/4) pins 90 degrees at pi/2), stereographic 0.907 and orthographic 1.360.
    EXPECT_NEAR(LensRadius(LensProjection::kEquisolid, a), (kPi / 2.0) * std::sin(a / 2) / std::sin(kPi / 4), 1e-12);
    EXPECT_NEAR(LensRadius(LensProjection::kStereographic, a), (kPi / 2.0) * std::tan(a / 2), 1e-12);
    EXPECT_NEAR(LensRadius(LensProjection::kOrthographic, a), (kPi / 2.0) * std::sin(a), 1e-12);
}

// The factor raises the light the shot received, relative to the scene, to the power -1/2.2.
TEST(Photometry, TheFactorTakesBackExposureAndDarkeningThroughTheGamma) {
    const double none[2] = {0.0, 0.0}, rim30[2] = {-0.3, 0.0};
    // With exposure 1 and no vignetting the third argument changes nothing: the factor is 1.
    EXPECT_DOUBLE_EQ(PhotometricFactor(1.0, none, 0.7), 1.0);
    // Light 1.2 times the scene's shows values 1.2^(1/2.2) times higher.
    EXPECT_NEAR(PhotometricFactor(1.2, none, 0.3), std::pow(1.2, -1.0 / 2.2), 1e-12);
    // The third argument scales the darkening. At 1.0 a first vignetting term of -0.3 leaves 0.7
    // of the light, giving 0.7^(-1/2.2), about 1.176; at 0.0 there is no darkening.
    EXPECT_NEAR(PhotometricFactor(1.0, rim30, 1.0), std::pow(0.7, -1.0 / 2.2), 1e-12);
    EXPECT_DOUBLE_EQ(PhotometricFactor(1.0, rim30, 0.0), 1.0);
}

// Values written by FormatCameraValues parse back equal. Shot 0 was never set, so its heading
// comes back 0.
TEST(CameraFile, ReadsWhatItWritesAndNamesTheLineOfAFault) {
    CameraValues v;
    v.projection = LensProjection::kStereographic;
    v.centreX = 0.375;
    v.centreY = -2.25;
    v.vignetting[0] = -0.3;
    v.shotsGiven = true;
    v.shot[1] = {120.5, -0.25, 0.75, 1.2};
    v.shot[2] = {239.0, 0.5, -1.0, 0.8};
    CameraValues back;
    std::string error;
    ASSERT_TRUE(ParseCameraValues(FormatCameraValues(v), back, error)) << error;
    EXPECT_EQ(back.projection, v.projection);
    EXPECT_EQ(back.centreY, v.centreY);
    EXPECT_EQ(back.vignetting[0], v.vignetting[0]);
    EXPECT_TRUE(back.shotsGiven);
    EXPECT_EQ(back.shot[1].heading, 120.5);
    EXPECT_EQ(back.shot[2].exposure, 0.8);
    EXPECT_EQ(back.shot[0].heading, 0.0);

    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"projection = fisheye\n", "line 1: unknown projection"},
        {"# a comment\ncentre = 1\n", "line 2: centre needs two numbers"},
        {"shot2 = 120 0 0 0\n", "line 1: shot2: the exposure must be above 0"},
        {"shot3 = 240 0 0 1 5\n", "line 1: shot3 needs"},
        {"vignetting = -1.5 0\n", "line 1: vignetting darkens"},
        {"centre = nan 0\n", "line 1: centre needs"},
        {"projection equisolid\n", "line 1: no '='"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        CameraValues out;
        EXPECT_FALSE(ParseCameraValues(b.text, out, error));
        // rfind with position 0 matches only at the start, making this a prefix test.
        EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
    }
    // Unknown keys and blank lines are left alone; every line is optional.
    ASSERT_TRUE(ParseCameraValues("\nlater = 3\nPROJECTION = Equisolid\n", back, error));
    EXPECT_EQ(back.projection, LensProjection::kEquisolid);
    EXPECT_FALSE(back.shotsGiven);
}

// The settings file's extension is replaced by CAM in the same case, or .CAM is appended when
// there is none. A dot in a folder name does not count as an extension.
TEST(CameraFile, LivesBesideItsRecordAndAMissingOneIsTheIdealLens) {
    EXPECT_EQ(CameraFilePathFor("HV_ST.INI"), "HV_ST.CAM");
    EXPECT_EQ(CameraFilePathFor("/a.b/set.ini"), "/a.b/set.cam");
    EXPECT_EQ(CameraFilePathFor("/a.b/settings"), "/a.b/settings.CAM");
    const std::string dir = testing::TempDir() + "camera_file_test";
    std::filesystem::create_directories(dir);
    CameraValues v;
    v.projection = LensProjection::kOrthographic;
    std::string error;
    // A missing file succeeds and resets v to the neutral lens, though it was orthographic before.
    EXPECT_TRUE(ReadCameraFile(dir + "/none.CAM", v, error));
    EXPECT_TRUE(v.Neutral());
    v.projection = LensProjection::kEquisolid;
    ASSERT_TRUE(WriteCameraFile(v, dir + "/set.CAM", &error)) << error;
    CameraValues back;
    ASSERT_TRUE(ReadCameraFile(dir + "/set.CAM", back, error)) << error;
    EXPECT_EQ(back.projection, LensProjection::kEquisolid);
    // A folder is refused by name, and a 70000-byte file is refused too.
    EXPECT_FALSE(ReadCameraFile(dir, back, error));  // a folder
    EXPECT_EQ(error, "not a regular file");
    std::ofstream(dir + "/big.CAM") << std::string(70000, '#');
    EXPECT_FALSE(ReadCameraFile(dir + "/big.CAM", back, error));
}

// A Sorvi point's world ray: column x of the Sorvi at heading `heading` (degrees), row y.
void SorviRay(int32_t N, double heading, double x, double y, double (&d)[3]) {
    // c is the middle of columns 0 to N-1; for N = 600 it is 299.5. Each column spans pi / N
    // radians, so the N columns cover 180 degrees around the heading.
    const double c = N / 2.0 - 0.5;
    WorldRay(heading * kPi / 180.0 + (x - c) * kPi / N, (y - c) * kPi / N, d);
}

struct Camera {
    const char* name;
    LensProjection projection;
    double centreX, centreY, pitch, roll, distHorz, distVert, zoom;
};

// The zooms are float literals, so converting them back to float below is exact and both chains
// see the same zoom.
const Camera kCameras[] = {
    {"ideal", LensProjection::kEquidistant, 0, 0, 0, 0, 1.0, 1.0, 0.967f},
    {"equisolid, tilted", LensProjection::kEquisolid, 0, 0, 1.5, -0.75, 1.0, 1.0, 0.95f},
    {"stereographic, off-centre", LensProjection::kStereographic, 3.25, -1.5, 0, 0, 1.03, 0.98, 1.02f},
    {"orthographic, all", LensProjection::kOrthographic, -2.0, 0.5, -2.0, 3.0, 0.97, 1.01, 0.9f},
};

// The chain of a stitched Sorvi (the engine's own steps, from an engine without pictures)
// and the direct view of the same shot land every ray at the same place of the square.
TEST(ShotView, MapsEveryRayWhereTheStitchedChainFollowsIt) {
    // The grid steps 37 and 41 sample about 16 x 15 points of the 600-pixel square.
    constexpr int32_t N = 600;
    for (const Camera& cam : kCameras) {
        SCOPED_TRACE(cam.name);
        Settings settings;
        settings.live.savedZoom = float(cam.zoom);
        settings.live.distanceHorz = float(cam.distHorz);
        settings.live.distanceVert = float(cam.distVert);
        settings.camera.projection = cam.projection;
        settings.camera.centreX = cam.centreX;
        settings.camera.centreY = cam.centreY;
        settings.camera.shotsGiven = true;
        settings.camera.shot[0] = {0.0, cam.pitch, cam.roll, 1.0};
        const SetPlan plan = PlanCompiledSet(settings, N);
        const ShotView view = MakeShotView(N, LoadingScale(float(cam.zoom)), float(cam.distHorz), float(cam.distVert),
                                           cam.projection, cam.centreX, cam.centreY, 0.0, cam.pitch, cam.roll);
        double worst = 0.0;
        for (double y = 5; y < N; y += 37)
            for (double x = 3; x < N; x += 41) {
                double sx, sy, d[3], vx, vy, alpha, g;
                // Only points the chain carries into the square are compared; the rest are
                // skipped.
                if (!MapToSquare(plan.chains[0], N, x, y, sx, sy)) continue;
                SorviRay(N, 0.0, x, y, d);
                // Any ray the stitched chain maps must be mapped by the direct view as well.
                ASSERT_TRUE(view.Square(d, vx, vy, alpha, g));
                worst = std::max(worst, std::hypot(vx - sx, vy - sy));
            }
        // The two routes may differ by at most 2e-3 pixel anywhere on the grid.
        EXPECT_LT(worst, 2e-3);
    }
}

// The plan of a compiled set is what the engine records on the way.
TEST(SetPlan, EqualsWhatTheEngineRecords) {
    struct Case {
        const char* name;
        bool rotate;
        bool shots;
        LensProjection projection;
        float distHorz;
    } cases[] = {
        {"the sample's settings", false, false, LensProjection::kEquidistant, 1.0f},
        {"automatic rotation", true, false, LensProjection::kEquidistant, 1.0f},
        {"camera places the shots", false, true, LensProjection::kEquisolid, 1.02f},
        {"everything", true, true, LensProjection::kStereographic, 0.97f},
    };
    // A 200 x 120 sample lens; lens.side is the Sorvi size the plan is made for.
    const SampleLens lens = MakeSampleLens(200, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.live = SampleSettings(lens, settings.live);
        settings.live.autoRotate = c.rotate ? 1 : 0;
        settings.live.rotateAngle = 2.5f;
        settings.live.distanceHorz = c.distHorz;
        settings.camera.projection = c.projection;
        settings.camera.vignetting[0] = -0.2;
        if (c.shots) {
            settings.camera.shotsGiven = true;
            settings.camera.shot[1] = {121.3, 0.4, -0.6, 1.1};
            settings.camera.shot[2] = {238.9, -0.3, 0.2, 0.9};
        }
        // The plan comes from the settings alone, before the engine loads or compiles anything.
        const SetPlan plan = PlanCompiledSet(settings, lens.side);
        EXPECT_TRUE(plan.complete);
        Engine e;
        const SampleShot shots[3];
        LoadSampleSet(e, settings, lens, shots);
        CompileLoadedSet(e, settings);
        for (int k = 0; k < 3; ++k) {
            // The planned chain must equal both chains the engine records for each Sorvi, and the
            // positions below must match too.
            EXPECT_TRUE(e.placedChain[k] == plan.chains[size_t(k)]) << "Sorvi " << k + 1;
            EXPECT_TRUE(e.masterChain[k] == plan.chains[size_t(k)]) << "Sorvi " << k + 1;
        }
        EXPECT_EQ(e.X2, plan.X2);
        EXPECT_EQ(e.Y2, plan.Y2);
        EXPECT_EQ(e.X3, plan.X3);
        EXPECT_EQ(e.Y3, plan.Y3);
    }
    Settings normalizing;
    normalizing.live.normalize = 1;
    // With normalize on, the plan says it cannot foresee the whole compile.
    EXPECT_FALSE(PlanCompiledSet(normalizing, 120).complete);
}

// A camera that places the shots puts each Sorvi's middle at its heading, the whole pixels in
// the position and the rest in the stitching's shift.
TEST(CameraValues, PlaceTheShotsAtTheirHeadings) {
    // Only N and W are set; the headings come from the camera values alone.
    Engine e;
    e.N = 1200;
    e.W = 2400;
    CameraValues cam;
    cam.shotsGiven = true;
    cam.shot[1].heading = 120.1;  // picture 2 feeds Sorvi 3
    cam.shot[2].heading = 240.0;
    ApplyCameraToStitch(e, cam);
    EXPECT_EQ(e.X2, 1001);  // 240 degrees: 5 N / 6 + 1
    EXPECT_EQ(e.Y2, 0);
    // X3 holds the whole pixels and subPixelX[2] the fraction in [0, 1); together they map back to
    // 120.1 degrees to 1e-6.
    EXPECT_NEAR(HeadingOfPosition(e, e.X3 + e.subPixelX[2]), 120.1, 1e-6);
    EXPECT_GE(e.subPixelX[2], 0.0f);
    EXPECT_LT(e.subPixelX[2], 1.0f);
}

}  // namespace
}  // namespace rr
