// The lens database as the alignment's start: picture 1's EXIF names a camera and a lens, the
// database (lensfun's, installed by tools/install-deps.sh, or a small one written here) gives
// the lens's projection and, with the camera's crop factor and the focal length, the field
// that the cut square's rim sees, which becomes the start distances. Anything the database
// does not know, or a set whose camera values the user gave, changes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/align/lens_database.h"
#include "core/engine/camera_model.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "test_pictures.h"

namespace rr {
namespace {

using testing::GradientPicture;
using testing::TempDir;

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// A small database of our own: a camera of crop factor 1.5 and, on its mount, an orthographic
// fisheye whose real focal length (7.5 mm) differs from its nominal one (7 mm), and a
// rectilinear lens.
constexpr const char kOwnDatabase[] = R"(<lensdatabase version="1">
    <mount><name>Rr Mount</name></mount>
    <camera>
        <maker>Rrtest</maker>
        <model>Rrtest One</model>
        <mount>Rr Mount</mount>
        <cropfactor>1.5</cropfactor>
    </camera>
    <lens>
        <maker>Rrtest</maker>
        <model>Rrtest Circle 7mm f/4</model>
        <mount>Rr Mount</mount>
        <type>orthographic</type>
        <cropfactor>1.5</cropfactor>
        <calibration>
            <real-focal-length focal="7" real-focal="7.5"/>
        </calibration>
    </lens>
    <lens>
        <maker>Rrtest</maker>
        <model>Rrtest Plain 35mm f/2</model>
        <mount>Rr Mount</mount>
        <type>rectilinear</type>
        <cropfactor>1.5</cropfactor>
    </lens>
</lensdatabase>
)";

std::string OwnDatabase(const TempDir& dir) {
    std::ofstream(dir.File("own.xml")) << kOwnDatabase;
    return dir.path.string();
}

ShotLens Shot(const char* make, const char* model, const char* lens, double focal, double focal35 = 0.0) {
    ShotLens s;
    s.cameraMaker = make;
    s.cameraModel = model;
    s.lensModel = lens;
    s.focalMm = focal;
    s.focal35Mm = focal35;
    return s;
}

// Fisheyes of the installed database by the names cameras write, and what must not count.
TEST(LensDatabase, InstalledFisheyesGiveTheirProjection) {
    struct Case {
        ShotLens shot;
        bool found;
        LensProjection projection;
        const char* nameHas;
    };
    const Case cases[] = {
        {Shot("Canon", "Canon EOS 5D Mark III", "Sigma 8mm f/3.5 EX DG Circular", 8), true, LensProjection::kEquisolid,
         "Sigma 8mm"},
        {Shot("OLYMPUS IMAGING CORP.", "E-M1", "Olympus 9mm Body Cap Lens Fisheye", 9), true,
         LensProjection::kStereographic, "Body Cap"},
        {Shot("", "", "Nikon AI-S Fisheye-Nikkor 6mm f/2.8", 6), true, LensProjection::kEquidistant, "Nikkor 6mm"},
        // A rectilinear lens is known but gives no fisheye start.
        {Shot("Canon", "Canon EOS 5D Mark III", "Canon EF 50mm f/1.8 II", 50), false, LensProjection::kEquidistant, ""},
        {Shot("Canon", "Canon EOS 5D Mark III", "Nowhere Optics Fishbowl 3mm", 3), false, LensProjection::kEquidistant,
         ""},
        {Shot("Canon", "Canon EOS 5D Mark III", "", 8), false, LensProjection::kEquidistant, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot.lensModel);
        const LensLookup l = LookUpLens(c.shot);
        EXPECT_EQ(l.found, c.found);
        if (!c.found) continue;
        EXPECT_EQ(l.projection, c.projection);
        EXPECT_NE(l.name.find(c.nameHas), std::string::npos) << l.name;
    }
    // The camera's crop factor comes from the database, and the focal length near the nominal
    // one (the database's real one where it has it: 7.15 mm for this lens at 8 mm).
    const LensLookup sigma = LookUpLens(cases[0].shot);
    EXPECT_NEAR(sigma.cropFactor, 1.0, 0.01);
    EXPECT_NEAR(sigma.focalMm, 7.5, 0.5);
    // An unknown camera: the crop factor from the 35 mm focal length of the EXIF, or none.
    EXPECT_NEAR(LookUpLens(Shot("Nobody", "Box", "Sigma 8mm f/3.5 EX DG Circular", 8, 12)).cropFactor, 1.5, 1e-12);
    EXPECT_EQ(LookUpLens(Shot("Nobody", "Box", "Sigma 8mm f/3.5 EX DG Circular", 8)).cropFactor, 0.0);
}

// A database of our own: the camera's crop factor and the lens's real focal length are used.
TEST(LensDatabase, OwnDirectoryGivesCropFactorAndRealFocal) {
    TempDir dir;
    const std::string own = OwnDatabase(dir);
    const LensLookup l = LookUpLens(Shot("Rrtest", "Rrtest One", "Rrtest Circle 7mm f/4", 7), own);
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.projection, LensProjection::kOrthographic);
    EXPECT_EQ(l.name, "Rrtest Circle 7mm f/4");
    EXPECT_NEAR(l.cropFactor, 1.5, 1e-6);
    EXPECT_NEAR(l.focalMm, 7.5, 1e-6);
    EXPECT_FALSE(LookUpLens(Shot("Rrtest", "Rrtest One", "Rrtest Plain 35mm f/2", 35), own).found);
    // The installed lenses are not in it, and a folder without a database finds nothing.
    EXPECT_FALSE(LookUpLens(Shot("Canon", "Canon EOS 5D Mark III", "Sigma 8mm f/3.5 EX DG Circular", 8), own).found);
    EXPECT_FALSE(LookUpLens(Shot("Rrtest", "Rrtest One", "Rrtest Circle 7mm f/4", 7), dir.File("none")).found);
}

// A photographer's own lens file (where lensfun keeps a user's lenses) is read beside the
// installed database: its fisheye is found, and the installed lenses still are.
TEST(LensDatabase, TheUsersOwnLensFilesAreReadBesideTheInstalledOnes) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "lensfun");
    std::ofstream((dir.path / "lensfun" / "mine.xml").string()) << kOwnDatabase;
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_DATA_HOME", dir.path.string().c_str(), 1);
    const LensLookup own = LookUpLens(Shot("Rrtest", "Rrtest One", "Rrtest Circle 7mm f/4", 7));
    const LensLookup installed =
        LookUpLens(Shot("Canon", "Canon EOS 5D Mark III", "Sigma 8mm f/3.5 EX DG Circular", 8));
    if (before)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(own.found);
    EXPECT_EQ(own.projection, LensProjection::kOrthographic);
    EXPECT_TRUE(installed.found);
    // Without the folder the lens is unknown again.
    EXPECT_FALSE(LookUpLens(Shot("Rrtest", "Rrtest One", "Rrtest Circle 7mm f/4", 7)).found);
}

// The distance puts the field the sensor sees at the square's rim: for every projection, the
// stitching's lens radius at distance * pi / 2 gives back the rim's angle, and a lens that shows
// 90 degrees exactly at the rim starts at 1.
TEST(LensDatabase, StartDistanceGivesTheFieldAtTheRim) {
    // A full-frame camera (crop 1) with 6000 x 4000 pixels: 0.006 mm a pixel, a square of
    // 4000 pixels spans 24 mm, its rim lies 12 mm from the centre.
    const LensProjection projections[] = {LensProjection::kEquidistant, LensProjection::kEquisolid,
                                          LensProjection::kStereographic, LensProjection::kOrthographic};
    // Each projection's radius at 90 degrees, per focal length.
    const double at90[] = {90 * kDeg, 2 * std::sin(45 * kDeg), 2 * std::tan(45 * kDeg), 1.0};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(LensProjectionName(projections[p]));
        EXPECT_NEAR(LensStartDistance(projections[p], 12.0 / at90[p], 1.0, 6000, 4000, 4000), 1.0, 1e-9);
        for (double rimDegrees : {60.0, 85.0, 89.0}) {
            const double alpha = rimDegrees * kDeg;
            const double q = p == 0   ? alpha
                             : p == 1 ? 2 * std::sin(alpha / 2)
                             : p == 2 ? 2 * std::tan(alpha / 2)
                                      : std::sin(alpha);
            EXPECT_NEAR(LensAngleAtRadius(projections[p], 5.0, 5.0 * q), alpha, 1e-12);
            const double d = LensStartDistance(projections[p], 12.0 / q, 1.0, 6000, 4000, 4000);
            // (The orthographic inverse near 90 degrees loses digits: asin at its top.)
            EXPECT_NEAR(LensAngle(projections[p], d * 3.14159265358979323846 / 2), alpha, 1e-7) << rimDegrees;
            // A narrower field than 90 degrees at the rim: a distance below 1.
            EXPECT_LT(d, 1.0);
        }
    }
    // Wider than 90 degrees at the rim where the projection reaches it: above 1.
    EXPECT_NEAR(LensStartDistance(LensProjection::kEquidistant, 12.0 / (110 * kDeg), 1.0, 6000, 4000, 4000),
                110.0 / 90.0, 1e-9);
    // The crop factor and the picture's size scale the millimetres: a camera of crop 2 with
    // 3000 x 2000 pixels has the same 0.006 mm pixel over half the diagonal.
    EXPECT_NEAR(LensStartDistance(LensProjection::kEquisolid, 6.0, 2.0, 3000, 2000, 2000),
                LensStartDistance(LensProjection::kEquisolid, 12.0, 1.0, 6000, 4000, 4000), 1e-12);
    // Unknown or impossible: 0.
    EXPECT_EQ(LensStartDistance(LensProjection::kEquisolid, 8.0, 0.0, 6000, 4000, 4000), 0.0);
    EXPECT_EQ(LensStartDistance(LensProjection::kEquisolid, 0.0, 1.0, 6000, 4000, 4000), 0.0);
    EXPECT_EQ(LensStartDistance(LensProjection::kEquisolid, 8.0, 1.0, 0, 4000, 4000), 0.0);
    EXPECT_EQ(LensStartDistance(LensProjection::kOrthographic, 10.0, 1.0, 6000, 4000, 4000), 0.0);  // 12 > 10
    EXPECT_EQ(LensStartDistance(LensProjection::kEquisolid, 5.0, 1.0, 6000, 4000, 4000), 0.0);      // 12 > 2 * 5
    EXPECT_EQ(LensAngleAtRadius(LensProjection::kStereographic, 8.0, std::nan("")), 0.0);
}

// Picture 1 of a set as a JPEG file whose EXIF says what exiftool writes from `args`.
std::string Tagged(const TempDir& dir, const std::string& name, const std::string& args) {
    const std::string file = dir.File(name);
    std::string error;
    EXPECT_TRUE(SaveJpeg(GradientPicture(60, 40), file, 90, &error)) << error;
    if (!args.empty()) {
        const std::string cmd = "exiftool -q -overwrite_original " + args + " '" + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    return file;
}

TEST(LensDatabase, ReadsTheShotsCameraAndLensFromItsExif) {
    TempDir dir;
    const std::string file = Tagged(dir, "shot.jpg",
                                    "-Make=Canon '-Model=Canon EOS 5D Mark III' -LensMake=SIGMA "
                                    "'-LensModel=Sigma 8mm f/3.5 EX DG Circular' -FocalLength=8 "
                                    "-FocalLengthIn35mmFormat=8");
    const std::vector<uint8_t> bytes = testing::ReadBytes(file);
    const ShotLens s = ReadShotLens(bytes.data(), bytes.size());
    EXPECT_EQ(s.cameraMaker, "Canon");
    EXPECT_EQ(s.cameraModel, "Canon EOS 5D Mark III");
    EXPECT_EQ(s.lensMaker, "SIGMA");
    EXPECT_EQ(s.lensModel, "Sigma 8mm f/3.5 EX DG Circular");
    EXPECT_DOUBLE_EQ(s.focalMm, 8.0);
    EXPECT_DOUBLE_EQ(s.focal35Mm, 8.0);
    // No EXIF, a cut file, bytes that are no JPEG: empty, never a failure.
    const std::vector<uint8_t> plain = testing::ReadBytes(Tagged(dir, "plain.jpg", ""));
    EXPECT_TRUE(ReadShotLens(plain.data(), plain.size()).lensModel.empty());
    for (size_t cut : {size_t(0), size_t(3), size_t(30), bytes.size() / 2}) {
        const ShotLens c = ReadShotLens(bytes.data(), cut);
        EXPECT_EQ(c.focalMm, c.focalMm);  // read without a fault; whatever was whole may stay
    }
    const std::vector<uint8_t> junk(100, 0x5A);
    EXPECT_TRUE(ReadShotLens(junk.data(), junk.size()).cameraMaker.empty());
}

// The start of an alignment: the database's projection and distances where the user set no
// camera values; nothing changes otherwise.
TEST(LensDatabase, StartFromPictureOneOnlyWithoutTheUsersCameraValues) {
    TempDir dir;
    const std::string own = OwnDatabase(dir);
    const std::string known =
        Tagged(dir, "known.jpg", "-Make=Rrtest '-Model=Rrtest One' '-LensModel=Rrtest Circle 7mm f/4' -FocalLength=7");
    // Crop 1.5 on 3000 x 2000 pixels: 0.008 mm a pixel; a square of 1800 pixels reaches 7.2 mm,
    // which the orthographic lens of real focal length 7.5 mm shows at sin(alpha) = 0.96: the
    // distance is 0.96 (with the nominal 7 mm it would be past the lens's reach).
    Settings s;
    const LensStart start = StartFromLensDatabase(known, 3000, 2000, 1800, s, own);
    EXPECT_TRUE(start.used);
    EXPECT_TRUE(start.distances);
    EXPECT_EQ(start.name, "Rrtest Circle 7mm f/4");
    EXPECT_EQ(s.camera.projection, LensProjection::kOrthographic);
    EXPECT_NEAR(s.live.distanceHorz, 0.96, 1e-6);
    EXPECT_NEAR(s.live.distanceVert, 0.96 * 1.02, 1e-6);  // the vertical keeps its ratio
    // A field the square's rim reaches past: the projection alone.
    Settings past;
    const LensStart wide = StartFromLensDatabase(known, 3000, 2000, 2000, past, own);
    EXPECT_TRUE(wide.used);
    EXPECT_FALSE(wide.distances);
    EXPECT_EQ(past.camera.projection, LensProjection::kOrthographic);
    EXPECT_EQ(past.live.distanceHorz, Settings().live.distanceHorz);
    // A field far from the settings' (a lens name that does not fit the pictures: the square of
    // 1000 pixels sees 0.533 here, half the start's): the projection alone, the distances stay
    // where the search can still find the pictures' own field.
    Settings far;
    const LensStart off = StartFromLensDatabase(known, 3000, 2000, 1000, far, own);
    EXPECT_TRUE(off.used);
    EXPECT_FALSE(off.distances);
    EXPECT_EQ(far.camera.projection, LensProjection::kOrthographic);
    EXPECT_EQ(far.live.distanceHorz, Settings().live.distanceHorz);

    // Nothing changes: camera values of the user's, an unknown or rectilinear lens, a picture
    // without EXIF, a missing file.
    struct Case {
        const char* what;
        std::string file;
        bool usersCamera;
    };
    const Case cases[] = {
        {"user's camera values", known, true},
        {"unknown lens",
         Tagged(dir, "unknown.jpg", "-Make=Rrtest '-Model=Rrtest One' '-LensModel=Nowhere 3mm' -FocalLength=3"), false},
        {"rectilinear lens",
         Tagged(dir, "plain35.jpg", "-Make=Rrtest '-Model=Rrtest One' '-LensModel=Rrtest Plain 35mm f/2'"), false},
        {"no EXIF", Tagged(dir, "bare.jpg", ""), false},
        {"missing file", dir.File("absent.jpg"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings before;
        if (c.usersCamera) before.camera.vignetting[0] = -0.2;
        Settings after = before;
        const LensStart none = StartFromLensDatabase(c.file, 3000, 2000, 1800, after, own);
        EXPECT_FALSE(none.used);
        EXPECT_TRUE(none.name.empty());
        EXPECT_EQ(after.camera.projection, before.camera.projection);
        EXPECT_EQ(after.live.distanceHorz, before.live.distanceHorz);
        EXPECT_EQ(after.live.distanceVert, before.live.distanceVert);
    }
}

}  // namespace
}  // namespace rr
