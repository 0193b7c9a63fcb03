/*
 * The camera model of a fisheye shot, for the automatic alignment and the stitching: lens
 * projections that map the angle off the axis to a radius and back, with the radius's slope; a
 * photometric factor that takes exposure and vignetting back; rays in the camera and in the world;
 * a ShotView that carries a world direction to a point of the loaded square, with that point's
 * slopes by the three turns and the two distances for least squares; and conversions between
 * panorama positions and headings. MakeShotView builds a shot's rotation and its derivatives once,
 * and Square and SquareWithSlopes reuse them for every direction. ApplyCameraToStitch writes a
 * camera's values into the engine's stitching fields.
 */
#include "core/engine/camera_model.h"

#include <algorithm>
#include <cmath>

#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr {

namespace {

constexpr double kHalfPiD = kPi / 2.0;
// Dividing by this makes the equisolid radius at 90 degrees equal pi/2, as for every other
// projection here.
const double kSinQuarter = std::sin(kPi / 4.0);  // equisolid: 2 sin(alpha / 2) at 90 degrees is 2 sin 45

}  // namespace

// At alpha = 90 degrees all four projections give pi/2 (about 1.571), so a lens scale fitted for
// one projection keeps the circle's rim in place for another; equidistant returns the angle
// itself.
double LensRadius(LensProjection p, double alpha) {
    switch (p) {
        case LensProjection::kEquisolid: return kHalfPiD * std::sin(alpha / 2.0) / kSinQuarter;
        case LensProjection::kStereographic:
            // tan reaches infinity at 180 degrees; beyond the lens's reach the radius stays large.
            return kHalfPiD * std::tan(std::min(alpha, kPi * 0.999) / 2.0);
        // Past 90 degrees the orthographic radius stays at pi/2.
        case LensProjection::kOrthographic: return kHalfPiD * std::sin(std::min(alpha, kHalfPiD));
        case LensProjection::kEquidistant:
        default: return alpha;
    }
}

// The derivative of LensRadius by alpha, clamps included: 0 for orthographic past 90 degrees, and
// for stereographic the same 0.999 pi cap keeps the cosine away from 0.
double LensRadiusSlope(LensProjection p, double alpha) {
    switch (p) {
        case LensProjection::kEquisolid: return kHalfPiD * 0.5 * std::cos(alpha / 2.0) / kSinQuarter;
        case LensProjection::kStereographic: {
            const double c = std::cos(std::min(alpha, kPi * 0.999) / 2.0);
            return kHalfPiD * 0.5 / (c * c);
        }
        case LensProjection::kOrthographic: return alpha < kHalfPiD ? kHalfPiD * std::cos(alpha) : 0.0;
        case LensProjection::kEquidistant:
        default: return 1.0;
    }
}

// The inverse of LensRadius; the clamps keep asin inside its domain, so a radius beyond the rim,
// say orthographic g = 2, gives 90 degrees.
double LensAngle(LensProjection p, double g) {
    switch (p) {
        case LensProjection::kEquisolid: return 2.0 * std::asin(std::clamp(g * kSinQuarter / kHalfPiD, -1.0, 1.0));
        case LensProjection::kStereographic: return 2.0 * std::atan(g / kHalfPiD);
        case LensProjection::kOrthographic: return std::asin(std::clamp(g / kHalfPiD, -1.0, 1.0));
        case LensProjection::kEquidistant:
        default: return g;
    }
}

// With both coefficients 0 the factor is 1 at every radius.
double Vignetting(const double (&ab)[2], double r) {
    const double r2 = r * r;
    return 1.0 + ab[0] * r2 + ab[1] * r2 * r2;
}

// Display-gamma values are scaled by v^(-1/gamma), so a shot at exposure 0.5 with no vignetting is
// brightened; the negated test also sends NaN to 1.
double PhotometricFactor(double exposure, const double (&vignetting)[2], double r) {
    const double v = exposure * Vignetting(vignetting, r);
    if (!(v > 1e-6)) return 1.0;  // a darkening to nothing cannot be taken back
    return std::pow(v, -1.0 / kDisplayGamma);
}

// The ray in camera coordinates (z along the optical axis), taken through heading, pitch and roll
// in the same order as MakeShotView's matrices; the shot's own heading at elevation 0 with no tilt
// gives (0, 0, 1).
void CameraRay(double heading, double elevation, double shotHeading, double pitch, double roll, double (&ray)[3]) {
    const double l = heading - shotHeading;
    const double x0 = std::cos(elevation) * std::sin(l);
    const double y0 = std::sin(elevation);
    const double z0 = std::cos(elevation) * std::cos(l);
    const double up = y0 * std::cos(pitch) - z0 * std::sin(pitch);
    ray[2] = y0 * std::sin(pitch) + z0 * std::cos(pitch);
    ray[0] = x0 * std::cos(roll) + up * std::sin(roll);
    ray[1] = -x0 * std::sin(roll) + up * std::cos(roll);
}

// The same convention with no shot: heading 0 at elevation 0 is (0, 0, 1).
void WorldRay(double heading, double elevation, double (&d)[3]) {
    d[0] = std::cos(elevation) * std::sin(heading);
    d[1] = std::sin(elevation);
    d[2] = std::cos(elevation) * std::cos(heading);
}

// Angles arrive in degrees; rot = R P H carries a world direction into the camera, and each
// dRot[t] varies only its own factor (heading, pitch, roll), so its derivative is a single
// product.
ShotView MakeShotView(int32_t N, double loadingScale, double distHorz, double distVert, LensProjection projection,
                      double centreX, double centreY, double heading, double pitch, double roll) {
    ShotView v;
    const double ch = std::cos(heading * kDegree), sh = std::sin(heading * kDegree);
    const double cp = std::cos(pitch * kDegree), sp = std::sin(pitch * kDegree);
    const double cr = std::cos(roll * kDegree), sr = std::sin(roll * kDegree);
    // x0 = x ch - z sh, y0 = y, z0 = x sh + z ch (the heading taken away);
    // up = y0 cp - z0 sp, z = y0 sp + z0 cp (the pitch); x = x0 cr + up sr, y = -x0 sr + up cr.
    const double H[3][3] = {{ch, 0, -sh}, {0, 1, 0}, {sh, 0, ch}};
    const double P[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
    const double R[3][3] = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    // Their derivatives by the angle (radians).
    const double dH[3][3] = {{-sh, 0, -ch}, {0, 0, 0}, {ch, 0, -sh}};
    const double dP[3][3] = {{0, 0, 0}, {0, -sp, -cp}, {0, cp, -sp}};
    const double dR[3][3] = {{-sr, cr, 0}, {-cr, -sr, 0}, {0, 0, 0}};
    auto product = [](const double(&a)[3][3], const double(&b)[3][3], const double(&c)[3][3], double(&out)[3][3]) {
        double ab[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ab[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] = ab[i][0] * c[0][j] + ab[i][1] * c[1][j] + ab[i][2] * c[2][j];
    };
    product(R, P, H, v.rot);
    product(R, P, dH, v.dRot[0]);
    product(R, dP, H, v.dRot[1]);
    product(dR, P, H, v.dRot[2]);
    v.distHorz = distHorz;
    v.distVert = distVert;
    v.projection = projection;
    // The stitching's lens scale (pixels per radian W / 2 pi over the distance) in the loaded
    // square, times the loading scale into the cut square.
    const double perRadian = double(N) / kPi;
    v.scaleX = loadingScale * perRadian / distHorz;
    v.scaleY = loadingScale * perRadian / distVert;
    // Pixel centres sit at whole coordinates, so the middle of a 1000-pixel square is 499.5 before
    // the circle's offset is added.
    v.centreX = N / 2.0 - 0.5 + centreX;
    v.centreY = N / 2.0 - 0.5 + centreY;
    return v;
}

// Fails only for orthographic directions past 90 degrees; on the axis q is taken as the radius's
// slope just off 0 (1 for equidistant), which avoids dividing by rho = 0 while the point stays at
// the centre.
bool ShotView::Square(const double (&d)[3], double& sx, double& sy, double& alpha, double& g) const {
    const double x = rot[0][0] * d[0] + rot[0][1] * d[1] + rot[0][2] * d[2];
    const double y = rot[1][0] * d[0] + rot[1][1] * d[1] + rot[1][2] * d[2];
    const double z = rot[2][0] * d[0] + rot[2][1] * d[1] + rot[2][2] * d[2];
    const double rho = std::sqrt(x * x + y * y);
    alpha = std::atan2(rho, z);
    if (projection == LensProjection::kOrthographic && alpha > kPi / 2.0) return false;
    g = LensRadius(projection, alpha);
    double q;
    if (rho > 0.0) {
        q = g / rho;
    } else {
        const double eps = 1e-6;
        q = LensRadius(projection, eps) / eps;
    }
    sx = centreX + x * scaleX * q;
    sy = centreY + y * scaleY * q;
    return true;
}

// Unlike Square, it fails on the axis, where the slope of q by rho would divide by rho squared.
bool ShotView::SquareWithSlopes(const double (&d)[3], double& sx, double& sy, double& alpha, double& g,
                                double (&byTurn)[3][2], double (&byDistance)[2]) const {
    const double x = rot[0][0] * d[0] + rot[0][1] * d[1] + rot[0][2] * d[2];
    const double y = rot[1][0] * d[0] + rot[1][1] * d[1] + rot[1][2] * d[2];
    const double z = rot[2][0] * d[0] + rot[2][1] * d[1] + rot[2][2] * d[2];
    const double rho = std::sqrt(x * x + y * y);
    if (!(rho > 1e-9)) return false;
    alpha = std::atan2(rho, z);
    if (projection == LensProjection::kOrthographic && alpha > kPi / 2.0) return false;
    g = LensRadius(projection, alpha);
    const double q = g / rho;
    sx = centreX + x * scaleX * q;
    sy = centreY + y * scaleY * q;
    // d(sx, sy) by the camera ray (x, y, z): q = g(alpha) / rho, alpha = atan2(rho, z).
    const double gs = LensRadiusSlope(projection, alpha);
    const double r2z2 = rho * rho + z * z;
    const double dAlphaDRho = z / r2z2, dAlphaDz = -rho / r2z2;
    // The quotient rule on g(alpha(rho)) / rho.
    const double dqDRho = (gs * dAlphaDRho * rho - g) / (rho * rho), dqDz = gs * dAlphaDz / rho;
    const double dRhoDx = x / rho, dRhoDy = y / rho;
    const double dqDx = dqDRho * dRhoDx, dqDy = dqDRho * dRhoDy;
    // The Jacobian of (sx, sy) by the camera ray: sx = centreX + scaleX x q, so by x it is scaleX
    // (q + x dq/dx).
    const double J[2][3] = {{scaleX * (q + x * dqDx), scaleX * x * dqDy, scaleX * x * dqDz},
                            {scaleY * y * dqDx, scaleY * (q + y * dqDy), scaleY * y * dqDz}};
    // By the chain rule the ray moves by dRot[t] d per radian; kDegree turns that into pixels per
    // degree, the unit the angles are given in.
    for (int t = 0; t < 3; ++t) {
        double c[3];
        for (int i = 0; i < 3; ++i) c[i] = dRot[t][i][0] * d[0] + dRot[t][i][1] * d[1] + dRot[t][i][2] * d[2];
        byTurn[t][0] = (J[0][0] * c[0] + J[0][1] * c[1] + J[0][2] * c[2]) * kDegree;
        byTurn[t][1] = (J[1][0] * c[0] + J[1][1] * c[1] + J[1][2] * c[2]) * kDegree;
    }
    // The scales go as 1 / distance.
    byDistance[0] = -(sx - centreX) / distHorz;
    byDistance[1] = -(sy - centreY) / distVert;
    return true;
}

// True as soon as the projection, the vignetting or any exposure departs from equidistant, none
// and 1.
bool StitchHasPhotometry(const Engine& e) {
    if (e.stitchProjection != LensProjection::kEquidistant) return true;
    if (e.stitchVignetting[0] != 0.0f || e.stitchVignetting[1] != 0.0f) return true;
    for (float g : e.stitchExposure)
        if (g != 1.0f) return true;
    return false;
}

// With N = 1000 and X = 0 the middle column is 498.5.
double SorviMiddleColumn(const Engine& e, double X) { return X + e.N / 2.0 - 1.5; }

// The inverse of HeadingOfPosition: with W = 4000 and N = 1000, 90 degrees gives column 999.5 and
// X = 501.
double PositionForHeading(const Engine& e, double degrees) {
    // Column c shows heading (c + 0.5) 360 / W; the middle of a Sorvi at X lies at X + N/2 - 1.5.
    const double column = degrees * e.W / 360.0 - 0.5;
    return column - e.N / 2.0 + 1.5;
}

double HeadingOfPosition(const Engine& e, double X) {
    // Without a panorama width there is no heading; 0 avoids dividing by zero.
    if (e.W <= 0) return 0.0;
    return (SorviMiddleColumn(e, X) + 0.5) * 360.0 / e.W;
}

// Agrees with the engine overload whenever W = 2N.
double HeadingOfPosition(int32_t N, double X) {
    if (N <= 0) return 0.0;
    return (X + N / 2.0 - 1.0) * 180.0 / N;
}

void ApplyCameraToStitch(Engine& e, const CameraValues& camera) {
    e.camera = camera;
    // Neutral values leave whatever the stitching was given already (the alignment's own).
    if (camera.Neutral()) return;
    e.stitchProjection = camera.projection;
    e.stitchVignetting[0] = static_cast<float>(camera.vignetting[0]);
    e.stitchVignetting[1] = static_cast<float>(camera.vignetting[1]);
    // Without settings the default record's savedZoom is used.
    const float lens = e.settings ? e.settings->live.savedZoom : SettingsRecord{}.savedZoom;
    const double c = LoadingScale(lens);
    for (int k = 0; k < 3; ++k) {
        // The circle's centre in the loaded square: the loading magnified the picture by 1 / c.
        e.centreX[k] = c > 0.0 ? static_cast<float>(camera.centreX / c) : 0.0f;
        e.centreY[k] = c > 0.0 ? static_cast<float>(camera.centreY / c) : 0.0f;
    }
    // Without shots the tilts, exposures and positions keep their previous values.
    if (!camera.shotsGiven) return;
    // Picture k feeds Sorvi SorviOfSlot(k).
    for (int picture = 1; picture <= 3; ++picture) {
        const ShotValues& s = camera.shot[size_t(picture - 1)];
        const int k = SorviOfSlot(picture) - 1;
        e.tiltPitch[k] = static_cast<float>(s.pitch);
        e.tiltRoll[k] = static_cast<float>(s.roll);
        e.stitchExposure[k] = static_cast<float>(s.exposure);
        // Every Sorvi here is placed at height 0, so no vertical shift remains.
        e.subPixelY[k] = 0.0f;
        if (k == 0) {
            // Sorvi 1 has a fixed place with its middle at heading 0: another heading shifts
            // its picture.
            double h = std::remainder(s.heading, 360.0);
            e.subPixelX[0] = static_cast<float>(h * e.W / 360.0);
            continue;
        }
        // The position splits into a whole X and a fraction in [0, 1): 500.3 gives X = 500 and
        // 0.3, -2.25 gives X = -3 and 0.75; the clamp keeps the cast inside int32.
        const double x = PositionForHeading(e, s.heading);
        const double whole = std::floor(x);
        int32_t& X = k == 1 ? e.X2 : e.X3;
        int32_t& Y = k == 1 ? e.Y2 : e.Y3;
        X = static_cast<int32_t>(std::clamp(whole, -1.0e9, 1.0e9));
        Y = 0;
        e.subPixelX[k] = static_cast<float>(x - whole);
    }
}

}  // namespace rr
