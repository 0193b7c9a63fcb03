// The truth of a set in the program's values and in Hugin's: the conversions the lead checks.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/truth_cases/set_files.h"

using namespace truth;

TEST(TruthSetFiles, ProgramValuesOfALevelSet) {
    // 1500 x 1000, equidistant 185 degrees, circle radius 460 at (749.5, 499.5):
    // L = 0.92, c = float(0.92 - 0.046), f = 460 / (92.5 pi / 180), d = c 1000 / (2 f pi / 2).
    const SetTruth set = SetFor(*FindCase("level"), 1500, 1000);
    const ProgramValues v = TrueProgramValues(set);
    // f is the circle radius over half the field in radians: 460 / 1.6144 is about 284.93 px.
    const double f = 460.0 / (92.5 * kPi / 180.0);
    EXPECT_NEAR(set.lens.f, f, 1e-9);
    EXPECT_EQ(v.N, 1000);
    // The square window of side N = 1000 centred in a 1500 wide picture starts at (1500 - 1000) /
    // 2 = 250.
    EXPECT_EQ(v.shiftX, 250);
    EXPECT_EQ(v.shiftY, 0);
    // Exact float comparisons: the lens value must be the float nearest 0.92, and the loading
    // scale 0.874 must be rounded to float once, from the exact difference.
    EXPECT_EQ(v.lensValue, 0.92f);
    EXPECT_EQ(v.loadingScale, float(0.92L - 0.92L / 20));
    // 0.874 x 1000 / (2 x 284.93 x pi/2) is about 0.976, to be matched within 1e-6.
    EXPECT_NEAR(v.distance, double(v.loadingScale) * 1000 / (2 * f * kPi / 2), 1e-6);
    EXPECT_DOUBLE_EQ(v.centreRight, 0.0);
    EXPECT_DOUBLE_EQ(v.centreUp, 0.0);
}

TEST(TruthSetFiles, CircleOffTheMiddleSplitsIntoWindowAndCentre) {
    // (+23.4, -12.7) px at 1000 high: centre (772.9, 486.8); window (273, -13); what is left,
    // right and up: (0.4, -0.3).
    const SetTruth set = SetFor(*FindCase("centre"), 1500, 1000);
    const ProgramValues v = TrueProgramValues(set);
    // Circle centre (772.9, 486.8) minus half the side gives 272.9 and -13.2, rounded to 273 and
    // -13; the window's centre is then (772.5, 486.5), leaving 0.4 right and 0.3 down, hence up
    // -0.3.
    EXPECT_EQ(v.shiftX, 273);
    EXPECT_EQ(v.shiftY, -13);
    EXPECT_NEAR(v.centreRight, 0.4, 1e-9);
    EXPECT_NEAR(v.centreUp, -0.3, 1e-9);
    // The record carries the window as its saved shifts and the one distance in both directions.
    const rr::SettingsRecord rec = TrueRecord(v);
    EXPECT_EQ(rec.savedShiftX, 273);
    EXPECT_EQ(rec.savedShiftY, -13);
    EXPECT_EQ(rec.distanceHorz, v.distance);
    EXPECT_EQ(rec.distanceVert, v.distance);
    EXPECT_EQ(rec.autoLock, 0);
}

TEST(TruthSetFiles, CameraFileInTheAgreedFormat) {
    const SetTruth set = SetFor(*FindCase("combo"), 1500, 1000);
    const std::string text = CameraFileText(set, TrueProgramValues(set));
    // Compared whole, so any change of order, spacing or decimal places in the camera file fails.
    EXPECT_EQ(text,
              "# camera values beside the settings record\n"
              "projection = equisolid\n"
              "centre = 0.0000 0.0000\n"
              "vignetting = -0.3 0\n"
              "shot1 = 0 0 0 0.9\n"
              "shot2 = 121.2 0.4 -0.3 1.15\n"
              "shot3 = 239.1 -0.5 0.4 0.8\n");
}

TEST(TruthSetFiles, TruthTextReadsBack) {
    const SetTruth set = SetFor(*FindCase("combo-all"), 4000, 3000);
    SetOrigin origin;
    origin.scene = "scene.png";
    origin.caseName = "combo-all";
    const std::string text = TruthText(set, origin, TrueProgramValues(set));
    SetTruth back;
    std::string error;
    ASSERT_TRUE(SetFromTruth(ParseTruthText(text), back, error)) << error;
    EXPECT_EQ(back.width, 4000);
    EXPECT_EQ(back.lens.projection, Projection::Stereographic);
    // The lens geometry may come back within 1e-6, while vigB, heading, roll and exposure must
    // come back exactly.
    EXPECT_NEAR(back.lens.f, set.lens.f, 1e-6);
    EXPECT_NEAR(back.lens.cx, set.lens.cx, 1e-6);
    EXPECT_NEAR(back.lens.cy, set.lens.cy, 1e-6);
    EXPECT_DOUBLE_EQ(back.lens.vigB, set.lens.vigB);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(back.shots[size_t(k)].orientation.heading, set.shots[size_t(k)].orientation.heading);
        EXPECT_DOUBLE_EQ(back.shots[size_t(k)].orientation.roll, set.shots[size_t(k)].orientation.roll);
        EXPECT_DOUBLE_EQ(back.shots[size_t(k)].exposure, set.shots[size_t(k)].exposure);
    }
    // A field gone missing is named.
    TruthFields fields = ParseTruthText(text);
    // Erasing by key leaves a field set without its focal entry.
    fields.erase("focal");
    EXPECT_FALSE(SetFromTruth(fields, back, error));
    EXPECT_NE(error.find("focal"), std::string::npos);
}

TEST(TruthSetFiles, HuginFieldOfViewPerProjection) {
    double v = 0;
    ASSERT_TRUE(HuginFieldOfView(Projection::Equidistant, 300, 1000, v));
    // Equidistant: the width over f is the field in radians, 1000 / 300 is about 3.333, near 191
    // degrees.
    EXPECT_NEAR(v, 1000.0 / 300 / kDeg, 1e-9);
    ASSERT_TRUE(HuginFieldOfView(Projection::Equisolid, 300, 1000, v));
    // Equisolid: half the width is 2 f sin(half the field), so the field is 4 asin(1000 / 1200),
    // about 225.8 degrees.
    EXPECT_NEAR(v, 4 * std::asin(1000.0 / 1200) / kDeg, 1e-9);
    ASSERT_TRUE(HuginFieldOfView(Projection::Stereographic, 300, 1000, v));
    // Stereographic: half the width is 2 f tan(half the field), so 4 atan(1000 / 1200), about
    // 159.2 degrees.
    EXPECT_NEAR(v, 4 * std::atan(1000.0 / 1200) / kDeg, 1e-9);
    // A picture wider than an equisolid lens can reach (4 f) has no field of view.
    EXPECT_FALSE(HuginFieldOfView(Projection::Equisolid, 300, 1300, v));
}

TEST(TruthSetFiles, HuginProjectsOfTheTruthAndOfTheNominalStart) {
    const SetTruth set = SetFor(*FindCase("turned-all"), 1500, 1000);
    HuginCrop crop;
    // A 1000 square starting 250 in, with a detected circle one pixel short of the true 460.
    crop.x = 250;
    crop.side = 1000;
    crop.detectedRadius = 459;
    std::string text, error;
    ASSERT_TRUE(HuginProject(set, crop, true, text, error)) << error;
    // A 2000 x 1000 equirectangular panorama of the whole 360 degrees.
    EXPECT_NE(text.find("p f2 w2000 h1000 v360"), std::string::npos);
    // Shot 1: Hugin's yaw 180 is our heading 0, its roll turns the other way.
    EXPECT_NE(text.find(" r0.8 p0.6 y180 "), std::string::npos) << text;
    EXPECT_NE(text.find(" r-0.8 p-0.7 y-57.4 "), std::string::npos) << text;
    EXPECT_NE(text.find(" r0.6 p0.9 y58.2 "), std::string::npos) << text;
    // false asks for the nominal start: no roll or pitch, and yaws 180, -60 and 60 for shots 120
    // degrees apart.
    ASSERT_TRUE(HuginProject(set, crop, false, text, error)) << error;
    EXPECT_NE(text.find(" r0 p0 y180 "), std::string::npos);
    EXPECT_NE(text.find(" r0 p0 y-60 "), std::string::npos);
    EXPECT_NE(text.find(" r0 p0 y60 "), std::string::npos);
    // The nominal lens: equidistant 185 degrees on the detected circle.
    double v = 0;
    // f = 459 / 92.5 degrees makes 185 degrees span the detected circle; the returned flag is not
    // checked.
    HuginFieldOfView(Projection::Equidistant, 459 / (92.5 * kDeg), 1000, v);
    char field[32];
    // The %.10g format must give the same digits HuginProject writes, or the search misses.
    std::snprintf(field, sizeof field, " f2 v%.10g ", v);
    EXPECT_NE(text.find(field), std::string::npos) << text;
}
