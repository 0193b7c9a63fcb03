/*
 * Builds the bench's fixed table of cases once and turns a case into the truth of a set for a
 * given picture size. Every case starts from Level, which gives three untouched shots on a
 * 185-degree equidistant lens, and overrides only what it tests. Cases hands out the table and
 * FindCase looks a case up by name. SetFor scales the centre offset with the picture height,
 * derives f from the field and spaces the shots 120 degrees apart.
 */
#include "tools/truth_cases/cases.h"

namespace truth {

namespace {

// The heading given here is a departure; SetFor adds the shot's nominal heading to it.
ShotTruth Shot(double heading, double pitch, double roll, double exposure = 1.0) {
    ShotTruth s;
    s.orientation = {heading, pitch, roll};
    s.exposure = exposure;
    return s;
}

// The lens values come from CaseSpec's initialisers: equidistant, 185 degrees, no centre offset
// and no darkening.
CaseSpec Level(const std::string& name, const std::string& about) {
    CaseSpec c;
    c.name = name;
    c.about = about;
    // Three level shots, each with exposure 1.
    c.departures = {Shot(0, 0, 0), Shot(0, 0, 0), Shot(0, 0, 0)};
    return c;
}

std::vector<CaseSpec> MakeCases() {
    std::vector<CaseSpec> cases;
    cases.push_back(Level("level", "level ideal rig, equidistant 185 deg"));
    {
        // Only shots 2 and 3 are changed; shot 1 stays level.
        CaseSpec c = Level("turned", "shots 2, 3 off: heading +2.6 / -1.8, pitch -0.7 / +0.9, roll +0.8 / -0.6 deg");
        c.departures[1] = Shot(2.6, -0.7, 0.8);
        c.departures[2] = Shot(-1.8, 0.9, -0.6);
        cases.push_back(c);
    }
    {
        CaseSpec c = Level("turned-all", "as turned, and shot 1 tilted: pitch +0.6, roll -0.8 deg");
        c.departures[0] = Shot(0, 0.6, -0.8);
        c.departures[1] = Shot(2.6, -0.7, 0.8);
        c.departures[2] = Shot(-1.8, 0.9, -0.6);
        cases.push_back(c);
    }
    {
        // The offsets are given at a height of 1000 rows. SetFor multiplies them by height / 1000,
        // so at 900 rows the centre moves by (+21.06, -11.43) px.
        CaseSpec c = Level("centre", "circle off the middle by (+23.4, -12.7) px per 1000 px of height");
        c.centreDx = 23.4;
        c.centreDy = -12.7;
        cases.push_back(c);
    }
    {
        CaseSpec c = Level("equisolid", "equisolid lens, 185 deg");
        c.projection = Projection::Equisolid;
        cases.push_back(c);
    }
    {
        CaseSpec c = Level("stereographic", "stereographic lens, 185 deg");
        c.projection = Projection::Stereographic;
        cases.push_back(c);
    }
    {
        CaseSpec c = Level("exposure", "exposure 1.0 / 1.2 / 0.8");
        c.departures = {Shot(0, 0, 0, 1.0), Shot(0, 0, 0, 1.2), Shot(0, 0, 0, 0.8)};
        cases.push_back(c);
    }
    {
        CaseSpec c = Level("exposure-2", "exposure 0.9 / 1.15 / 0.8");
        c.departures = {Shot(0, 0, 0, 0.9), Shot(0, 0, 0, 1.15), Shot(0, 0, 0, 0.8)};
        cases.push_back(c);
    }
    {
        // With vigA = -0.3 and vigB = 0, V at 90 degrees is 0.7, the 30 % stated in the
        // description.
        CaseSpec c = Level("vignetting", "rim 30 % darker (V = 1 - 0.3 rho^2)");
        c.vigA = -0.3;
        cases.push_back(c);
    }
    {
        // With a 180-degree field, rays beyond 90 degrees fall outside the circle in
        // CameraToPicture.
        CaseSpec c = Level("field-180", "equidistant 180 deg (the circle's edge at 90 deg)");
        c.fieldDeg = 180.0;
        cases.push_back(c);
    }
    {
        CaseSpec c =
            Level("combo", "equisolid, exposure 0.9 / 1.15 / 0.8, rim 30 % darker, small heading and tilt errors");
        c.projection = Projection::Equisolid;
        c.vigA = -0.3;
        c.departures = {Shot(0, 0, 0, 0.9), Shot(1.2, 0.4, -0.3, 1.15), Shot(-0.9, -0.5, 0.4, 0.8)};
        cases.push_back(c);
    }
    {
        CaseSpec c =
            Level("combo-all",
                  "stereographic, circle off the middle, exposure 1.0 / 1.2 / 0.8, rim darker, all shots turned");
        c.projection = Projection::Stereographic;
        c.centreDx = -17.6;
        c.centreDy = 9.3;
        c.vigA = -0.25;
        c.vigB = -0.05;
        // Every shot departs here, including shot 1, together with its own exposure.
        c.departures = {Shot(0, -0.5, 0.7, 1.0), Shot(-2.2, 0.8, -0.4, 1.2), Shot(2.9, -0.3, 0.9, 0.8)};
        cases.push_back(c);
    }
    // The about strings are only printed by the cases command; nothing checks them against the
    // values set.
    return cases;
}

}  // namespace

const std::vector<CaseSpec>& Cases() {
    // A function-local static, built on the first call. The pointers FindCase returns therefore
    // stay valid for the rest of the program.
    static const std::vector<CaseSpec> cases = MakeCases();
    return cases;
}

// A linear search where the first exact name match wins.
const CaseSpec* FindCase(const std::string& name) {
    for (const CaseSpec& c : Cases())
        if (c.name == name) return &c;
    return nullptr;
}

SetTruth SetFor(const CaseSpec& spec, int32_t width, int32_t height) {
    SetTruth t;
    t.width = width;
    t.height = height;
    const double scale = height / 1000.0;
    t.lens.projection = spec.projection;
    t.lens.fieldDeg = spec.fieldDeg;
    // (width - 1) / 2 is the middle between pixel centres at integer positions. For 1200 x 900
    // that is (599.5, 449.5) before the offset is added.
    t.lens.cx = (width - 1) / 2.0 + spec.centreDx * scale;
    t.lens.cy = (height - 1) / 2.0 + spec.centreDy * scale;
    // f is chosen so that f h(field / 2) is 0.46 of the height. For equidistant 185 degrees at 900
    // rows, the circle radius is 414 px, h is about 1.6144 and f is about 256.4.
    t.lens.f = kCircleRadiusOfHeight * height / LensRadius(spec.projection, spec.fieldDeg / 2.0 * kDeg);
    t.lens.vigA = spec.vigA;
    t.lens.vigB = spec.vigB;
    for (int k = 0; k < 3; ++k) {
        t.shots[size_t(k)] = spec.departures[size_t(k)];
        // Adds the nominal headings 0, 120 and 240 to each departure's heading. Pitch, roll and
        // exposure are copied as given.
        t.shots[size_t(k)].orientation.heading += 120.0 * k;
    }
    return t;
}

}  // namespace truth
