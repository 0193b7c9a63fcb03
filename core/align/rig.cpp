/*
 * Turns the camera values of the settings into the rig of fitted values and back, builds each
 * picture's view from a rig, and measures how far a shot's orientation moves between two rigs. A
 * fit starts from RigFromSettings, reads views through ViewOf and writes its result back with
 * RigToSettings. RigToSettings marks the shots as given, so a later RigFromSettings reads the
 * fitted angles rather than the record's positions. Picture 0 reads the rig's anchor fields and
 * pictures 1 and 2 read v. ShotTurn compares two rigs through the rotation between their views,
 * expressed as a quaternion.
 */
#include "core/align/rig.h"

#include <algorithm>
#include <cmath>

#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr::align {

// Angles of picture 1 (kHeading2..kRoll2) and of picture 2 (kHeading3..kRoll3) move only that
// picture. Distances and centre move every picture, and the exposures and vignetting terms move
// none. For example, kPitch3 with picture 1 gives false.
bool MovesView(int32_t p, int picture) {
    switch (p) {
        case kHeading2:
        case kPitch2:
        case kRoll2: return picture == 1;
        case kHeading3:
        case kPitch3:
        case kRoll3: return picture == 2;
        case kDistHorz:
        case kDistVert:
        case kCentreX:
        case kCentreY: return true;
        default: return false;
    }
}

// Picture 0 gets the anchor angles through Rig::Heading/Pitch/Roll, and pictures 1 and 2 get their
// angles from v. Lens values are shared by all three pictures.
ShotView ViewOf(const Rig& rig, const RigFrame& f, int picture) {
    return MakeShotView(f.frame.N, f.loadingScale, rig.v[kDistHorz], rig.v[kDistVert], rig.projection, rig.v[kCentreX],
                        rig.v[kCentreY], rig.Heading(picture), rig.Pitch(picture), rig.Roll(picture));
}

Rig RigFromSettings(const Settings& settings, int32_t N) {
    Rig r;
    const CameraValues& c = settings.camera;
    const SettingsRecord& rec = settings.live;
    r.projection = c.projection;
    // Distances are held to [0.01, 2.0], so a recorded 3.0 starts as 2.0.
    r.v[kDistHorz] = std::clamp<double>(rec.distanceHorz, 0.01, 2.0);
    r.v[kDistVert] = std::clamp<double>(rec.distanceVert, 0.01, 2.0);
    r.v[kCentreX] = c.centreX;
    r.v[kCentreY] = c.centreY;
    r.v[kVignetteA] = c.vignetting[0];
    r.v[kVignetteB] = c.vignetting[1];
    // Exposure factors are stored as natural logarithms, which RigToSettings undoes with std::exp.
    // Without given shots the exposures stay 0, that is, factor 1.
    if (c.shotsGiven) {
        r.heading1 = c.shot[0].heading;
        r.pitch1 = c.shot[0].pitch;
        r.roll1 = c.shot[0].roll;
        for (int k = 0; k < 3; ++k) r.v[size_t(kExposure1 + k)] = std::log(c.shot[size_t(k)].exposure);
        r.v[kHeading2] = c.shot[1].heading;
        r.v[kPitch2] = c.shot[1].pitch;
        r.v[kRoll2] = c.shot[1].roll;
        r.v[kHeading3] = c.shot[2].heading;
        r.v[kPitch3] = c.shot[2].pitch;
        r.v[kRoll3] = c.shot[2].roll;
    } else {
        // Where the record's start places put the Sorvis: picture 2 feeds Sorvi 3, picture 3 Sorvi 2.
        const double sixth = N / 6.0;
        // Example with N = 600: sixth is 100, so heading 2 comes from position nint(100 +
        // xPosSorvi3) and heading 3 from nint(500 + xPosSorvi2). Pitch, roll and the anchor stay
        // 0.
        r.v[kHeading2] = HeadingOfPosition(N, nint(sixth + rec.xPosSorvi3));
        r.v[kHeading3] = HeadingOfPosition(N, nint(N - sixth + rec.xPosSorvi2));
    }
    return r;
}

// Writes all three shots, including the unchanged anchor, and sets shotsGiven, so the values
// round-trip through RigFromSettings.
void RigToSettings(const Rig& rig, CameraValues& camera, float& distHorz, float& distVert) {
    camera.projection = rig.projection;
    camera.centreX = rig.v[kCentreX];
    camera.centreY = rig.v[kCentreY];
    camera.vignetting[0] = rig.v[kVignetteA];
    camera.vignetting[1] = rig.v[kVignetteB];
    camera.shotsGiven = true;
    for (int k = 0; k < 3; ++k) {
        ShotValues& s = camera.shot[size_t(k)];
        s.heading = rig.Heading(k);
        s.pitch = rig.Pitch(k);
        s.roll = rig.Roll(k);
        s.exposure = std::exp(rig.LogExposure(k));
    }
    distHorz = static_cast<float>(rig.v[kDistHorz]);
    distVert = static_cast<float>(rig.v[kDistVert]);
}

namespace {

using Quat = std::array<double, 4>;  // w, x, y, z

// Rotation matrix to unit quaternion (w, x, y, z). The branch divides by whichever of the four
// components is largest, judged from the trace or the biggest diagonal entry, so s never becomes
// tiny.
Quat QuatOf(const double (&m)[3][3]) {
    Quat q;
    const double t = m[0][0] + m[1][1] + m[2][2];
    if (t > 0) {
        const double s = std::sqrt(t + 1.0) * 2;
        q = {0.25 * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {(m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s};
    }
    return q;
}

}  // namespace

// The views are built with N set to 100 and the other frame values left at their defaults; only
// their rot matrices are read.
void ShotTurn(const Rig& a, const Rig& b, int shot, double& turnDegrees, double& tiltDegrees) {
    RigFrame f;
    f.frame.N = 100;
    const ShotView va = ViewOf(a, f, shot), vb = ViewOf(b, f, shot);
    // The change of the shot as a turn of the world: C = Rb^T Ra.
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = vb.rot[0][i] * va.rot[0][j] + vb.rot[1][i] * va.rot[1][j] + vb.rot[2][i] * va.rot[2][j];
    Quat q = QuatOf(c);
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Also catches a NaN norm, which fails the comparison.
    if (!(n > 0)) {
        turnDegrees = tiltDegrees = 0.0;
        return;
    }
    for (double& x : q) x /= n;
    // The fabs picks the shorter of q and -q, so the turn stays within 0..180 degrees. The min
    // keeps rounding above 1 out of acos. For example, w = cos 15° gives 30°.
    turnDegrees = 2.0 * std::acos(std::min(1.0, std::fabs(q[0]))) * 180.0 / kPi;
    // The up direction (0, 1, 0) turned by q: its y component is 1 - 2 (x^2 + z^2).
    const double upY = 1.0 - 2.0 * (q[1] * q[1] + q[3] * q[3]);
    // A pure heading turn has x = z = 0, so upY = 1 and the tilt is 0.
    tiltDegrees = std::acos(std::clamp(upY, -1.0, 1.0)) * 180.0 / kPi;
}

// Shot 0's angles are the anchor fields, which the fit's parameter array v does not hold. A fit of
// v alone therefore reports zero here.
void WholeTurn(const Rig& a, const Rig& b, double& turnDegrees, double& tiltDegrees) {
    ShotTurn(a, b, 0, turnDegrees, tiltDegrees);
}

}  // namespace rr::align
