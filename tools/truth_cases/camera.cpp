/*
 * Implements the truth camera: world directions and their heading and elevation, the turn between
 * the world and camera frames, the four lens projections and their inverses, and the mapping
 * between camera rays and picture points. A world direction reaches the picture through
 * WorldToCamera and then CameraToPicture; the way back is PictureToCamera and then CameraToWorld.
 * LensRadius and LensAngle hold the projection formulas that CircleRadius, both picture mappings
 * and Vignetting share. Headings, pitches, rolls and fields are in degrees, while alpha is in
 * radians.
 */
#include "tools/truth_cases/camera.h"

#include <algorithm>
#include <cmath>

namespace truth {

// Heading 90 at elevation 0 gives (1, 0, 0), heading 0 gives (0, 0, 1), and elevation 90 gives (0,
// 1, 0) for any heading.
Vec3 WorldDirection(double headingDeg, double elevationDeg) {
    const double l = headingDeg * kDeg, p = elevationDeg * kDeg;
    return {std::cos(p) * std::sin(l), std::sin(p), std::cos(p) * std::cos(l)};
}

void HeadingElevation(const Vec3& d, double& headingDeg, double& elevationDeg) {
    // atan2(x, z) puts heading 0 on +z and 90 on +x. Negative results are moved into 0 to 360, so
    // (-1, 0, 0) gives 270. Both atan2 calls use ratios, so the length of d does not matter.
    headingDeg = std::atan2(d.x, d.z) / kDeg;
    if (headingDeg < 0) headingDeg += 360.0;
    elevationDeg = std::atan2(d.y, std::hypot(d.x, d.z)) / kDeg;
}

// Turns about the vertical by the heading, then about the camera's x axis by the pitch, then about
// the lens axis by the roll. Example: heading 120 sends the world direction at heading 120 to x0 =
// 0, z0 = 1.
Vec3 WorldToCamera(const Orientation& o, const Vec3& w) {
    const double cl = std::cos(o.heading * kDeg), sl = std::sin(o.heading * kDeg);
    const double ct = std::cos(o.pitch * kDeg), st = std::sin(o.pitch * kDeg);
    const double cr = std::cos(o.roll * kDeg), sr = std::sin(o.roll * kDeg);
    // lambda' = lambda - psi: a turn about the vertical.
    const double x0 = w.x * cl - w.z * sl, y0 = w.y, z0 = w.z * cl + w.x * sl;
    // With pitch theta, a ray at elevation theta gives up = sin theta cos theta - cos theta sin
    // theta = 0 and z = 1, so it lands on the axis; this is why pitch > 0 looks up.
    const double up = y0 * ct - z0 * st;
    const double z = y0 * st + z0 * ct;
    return {x0 * cr + up * sr, -x0 * sr + up * cr, z};
}

// Undoes WorldToCamera in reverse order: roll, then pitch, then heading, each with the sign of its
// sine flipped.
Vec3 CameraToWorld(const Orientation& o, const Vec3& c) {
    const double cl = std::cos(o.heading * kDeg), sl = std::sin(o.heading * kDeg);
    const double ct = std::cos(o.pitch * kDeg), st = std::sin(o.pitch * kDeg);
    const double cr = std::cos(o.roll * kDeg), sr = std::sin(o.roll * kDeg);
    const double x0 = c.x * cr - c.y * sr, up = c.x * sr + c.y * cr;
    const double y0 = up * ct + c.z * st, z0 = -up * st + c.z * ct;
    return {x0 * cl + z0 * sl, y0, z0 * cl - x0 * sl};
}

const char* ProjectionName(Projection p) {
    switch (p) {
        case Projection::Equidistant: return "equidistant";
        case Projection::Equisolid: return "equisolid";
        case Projection::Stereographic: return "stereographic";
        case Projection::Orthographic: return "orthographic";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

// The match is exact and case-sensitive; p is left untouched when this returns false.
bool ParseProjection(const std::string& name, Projection& p) {
    for (Projection q :
         {Projection::Equidistant, Projection::Equisolid, Projection::Stereographic, Projection::Orthographic})
        if (name == ProjectionName(q)) {
            p = q;
            return true;
        }
    return false;
}

double LensRadius(Projection p, double alpha) {
    switch (p) {
        case Projection::Equidistant: return alpha;
        case Projection::Equisolid: return 2.0 * std::sin(alpha / 2.0);
        case Projection::Stereographic: return 2.0 * std::tan(alpha / 2.0);
        case Projection::Orthographic: return std::sin(alpha);
    }
    // A value outside the enumerators falls back to the equidistant formula.
    return alpha;
}

// A negative h is rejected for every projection. Equisolid has no ray beyond h = 2 (alpha 180
// degrees), and orthographic none beyond 1 (alpha 90). Example: equisolid with h = sqrt 2 gives 2
// asin(0.7071), which is 90 degrees.
bool LensAngle(Projection p, double h, double& alpha) {
    if (h < 0) return false;
    switch (p) {
        case Projection::Equidistant: alpha = h; return true;
        case Projection::Equisolid:
            if (h > 2.0) return false;
            alpha = 2.0 * std::asin(h / 2.0);
            return true;
        case Projection::Stereographic: alpha = 2.0 * std::atan(h / 2.0); return true;
        case Projection::Orthographic:
            if (h > 1.0) return false;
            alpha = std::asin(h);
            return true;
    }
    return false;
}

// Example: equidistant, 185 degrees and f = 1 gives 92.5 degrees in radians, about 1.6144.
double CircleRadius(const Lens& lens) { return lens.f * LensRadius(lens.projection, lens.fieldDeg / 2.0 * kDeg); }

// alpha comes from atan2, so a ray behind the lens (z < 0) gets alpha above 90 degrees and is
// still kept inside a 185-degree field. An on-axis ray (s = 0) goes straight to the centre, which
// avoids dividing by zero.
bool CameraToPicture(const Lens& lens, const Vec3& c, double& x, double& y) {
    const double s = std::hypot(c.x, c.y);
    const double alpha = std::atan2(s, c.z);
    if (alpha > lens.fieldDeg / 2.0 * kDeg) return false;
    const double r = lens.f * LensRadius(lens.projection, alpha);
    if (s == 0) {
        x = lens.cx;
        y = lens.cy;
        return true;
    }
    x = lens.cx + r * c.x / s;
    y = lens.cy - r * c.y / s;  // up on the picture is towards row 0
    return true;
}

bool PictureToCamera(const Lens& lens, double x, double y, Vec3& c) {
    // dy is flipped so that up on the picture is positive. Points are rejected where LensAngle has
    // no angle for r / f, or where the angle is beyond half the field. The result has unit length
    // because sin squared plus cos squared is 1.
    const double dx = x - lens.cx, dy = lens.cy - y;
    const double r = std::hypot(dx, dy);
    double alpha = 0;
    if (!LensAngle(lens.projection, r / lens.f, alpha) || alpha > lens.fieldDeg / 2.0 * kDeg) return false;
    const double sa = std::sin(alpha);
    if (r == 0) {
        c = {0, 0, 1};
    } else {
        c = {sa * dx / r, sa * dy / r, std::cos(alpha)};
    }
    return true;
}

double Vignetting(const Lens& lens, double alpha) {
    // rho is normalised by h at 90 degrees, so V is 1 on the axis and 1 + vigA + vigB at 90
    // degrees (0.7 for vigA = -0.3). Rays beyond 90 degrees have rho > 1 and darken further.
    const double rho = LensRadius(lens.projection, alpha) / LensRadius(lens.projection, kPi / 2.0);
    const double r2 = rho * rho;
    return 1.0 + lens.vigA * r2 + lens.vigB * r2 * r2;
}

}  // namespace truth
