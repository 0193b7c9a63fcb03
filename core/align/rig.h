#pragma once
// The values the alignment fits — the rig of three shots through one lens — and how they
// become views of the shots (core/engine/camera_model.h) and, at the end, the camera values
// and distances the stitching takes.
//
// Shot 1 is the anchor: its heading, pitch and roll stay what the settings give it, so the
// fit has no free turn of the whole panorama (every overlap looks the same after a turn of all
// three shots together, so nothing in them could hold it). Shots 2 and 3 and the lens move.

#include <array>
#include <cstdint>

#include "core/engine/camera_model.h"
#include "core/engine/square_frame.h"
#include "core/settings/camera_values.h"
#include "core/settings/settings.h"

namespace rr::align {

/// The fitted values, in the fit's units: degrees, distances, picture pixels, natural
/// logarithms of exposure, darkening coefficients.
enum Param : int32_t {
    kHeading2,
    kPitch2,
    kRoll2,
    kHeading3,
    kPitch3,
    kRoll3,
    kDistHorz,
    kDistVert,
    kCentreX,
    kCentreY,
    kExposure1,
    kExposure2,
    kExposure3,
    kVignetteA,
    kVignetteB,
    kParams
};

struct Rig {
    LensProjection projection = LensProjection::kEquidistant;
    std::array<double, kParams> v{};
    double heading1 = 0.0, pitch1 = 0.0, roll1 = 0.0;  ///< the anchor, degrees

    double Heading(int picture) const {
        return picture == 0 ? heading1 : v[size_t(picture == 1 ? kHeading2 : kHeading3)];
    }
    double Pitch(int picture) const { return picture == 0 ? pitch1 : v[size_t(picture == 1 ? kPitch2 : kPitch3)]; }
    double Roll(int picture) const { return picture == 0 ? roll1 : v[size_t(picture == 1 ? kRoll2 : kRoll3)]; }
    double LogExposure(int picture) const { return v[size_t(kExposure1 + picture)]; }
};

/// What stays fixed: the square, its window into the pictures, the loading scale, and how
/// far the lens's circle reaches (normalised lens radius of its rim).
struct RigFrame {
    SquareFrame frame;
    double loadingScale = 1.0;
    double rimRadius = 1.6;  ///< normalised lens radius of the circle's rim (pi/2 = 90 degrees)
};

/// Whether parameter p moves picture `picture`'s view (the lens moves every view; the photometric
/// values move none).
bool MovesView(int32_t p, int picture);

/// The view of picture 0..2 under the rig.
ShotView ViewOf(const Rig& rig, const RigFrame& f, int picture);

/// The start of a fit: the camera values and the record's distances; the headings of shots 2
/// and 3 from the camera when it places them, else where the record's positions put their
/// Sorvis (HeadingOfPosition), pitch and roll 0.
Rig RigFromSettings(const Settings& settings, int32_t N);

/// The camera values and distances of a fitted rig (the shots placed, exposures as factors).
void RigToSettings(const Rig& rig, CameraValues& camera, float& distHorz, float& distVert);

/// The turn of shot `shot` (0, 1, 2) from rig `a` to rig `b` (degrees), and how far its up
/// direction tilts with it (degrees).
void ShotTurn(const Rig& a, const Rig& b, int shot, double& turnDegrees, double& tiltDegrees);

/// The turn of the whole panorama from rig `a` to rig `b`: the turn of its frame, which is shot
/// 1's (Sorvi 1 is the placement's reference: the other shots are placed against it), and how
/// far the panorama's up direction tilts with it (degrees). A fit that moves only shots 2 and 3
/// turns the panorama by nothing, however far they move.
void WholeTurn(const Rig& a, const Rig& b, double& turnDegrees, double& tiltDegrees);

}  // namespace rr::align
