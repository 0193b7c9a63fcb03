#pragma once
// The one camera model of a shot: how a ray of the world reaches a fisheye picture, and what
// the stitching, the automatic alignment and the renderer take from it.
//
// Frames. A world ray at heading lambda (degrees of the panorama, growing to the right) and
// elevation phi is d = (cos phi sin lambda, sin phi, cos phi cos lambda): x right, y up, z at
// heading 0. A shot at heading psi, pitch theta and roll rho sees it as the camera ray
//     lambda' = lambda - psi,  (x0, y0, z0) = (cos phi sin lambda', sin phi, cos phi cos lambda'),
//     up = y0 cos theta - z0 sin theta,   z = y0 sin theta + z0 cos theta,
//     x = x0 cos rho + up sin rho,        y = -x0 sin rho + up cos rho,
// (x right, y up, z along the lens's axis): a positive pitch looks up. The ray lies
// alpha = atan2(sqrt(x^2 + y^2), z) off the axis and lands on the picture at the normalised
// lens radius g(alpha) in the direction (x, y), right and up from the circle's centre.
//
// The normalised radius. g is the lens's projection scaled so that 90 degrees lands at pi/2
// for every projection (equidistant: g = alpha): the distances of the settings then keep their
// meaning whatever the lens — a distance of 1.0 puts 90 degrees at the loaded square's rim —
// and switching the projection keeps the circle where it is.
//
// Light. A shot's pixel values are its light through the display gamma: a shot of exposure e
// through a lens that darkens to V(r) = 1 + a r^2 + b r^4 at normalised radius r (1 at 90
// degrees) shows the scene's value times (e V(r))^(1 / 2.2). The stitching takes that back by
// multiplying each sample by (e V(r))^(-1 / 2.2).

#include <cstdint>

#include "core/engine/engine.h"
#include "core/settings/camera_values.h"

namespace rr {

/// g(alpha): the normalised lens radius of a ray `alpha` radians off the axis (pi/2 at pi/2).
/// Beyond the projection's reach (a stereographic lens at pi, an orthographic one past
/// pi/2) the result keeps growing with alpha where the formula allows and is clamped where not.
double LensRadius(LensProjection p, double alpha);

/// The slope dg/dalpha of LensRadius.
double LensRadiusSlope(LensProjection p, double alpha);

/// The inverse of LensRadius: the angle off the axis of normalised radius `g` (radians).
double LensAngle(LensProjection p, double g);

/// The display gamma through which exposure and darkening reach the pixel values.
inline constexpr double kDisplayGamma = 2.2;

/// The darkening V(r) = 1 + a r^2 + b r^4 at normalised lens radius r (1 at 90 degrees).
double Vignetting(const double (&ab)[2], double r);

/// What a sample at normalised lens radius r is multiplied by to take back the shot's
/// exposure and the lens's darkening: (exposure V(r))^(-1 / 2.2). 1 for exposure 1 and no
/// darkening.
double PhotometricFactor(double exposure, const double (&vignetting)[2], double r);

/// The camera ray of a world direction (heading and elevation in radians) for a shot at
/// heading, pitch and roll (radians), as the frames above say.
void CameraRay(double heading, double elevation, double shotHeading, double pitch, double roll, double (&ray)[3]);

/// How one shot sees the world, set up once for many rays: its rotation (heading, pitch,
/// roll) and the lens as the stitching of the loaded squares applies it (loading scale,
/// distances, projection, the circle's centre).
struct ShotView {
    double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  ///< world ray -> camera ray
    LensProjection projection = LensProjection::kEquidistant;
    double scaleX = 1.0, scaleY = 1.0;    ///< square pixels per unit of normalised lens radius
    double centreX = 0.0, centreY = 0.0;  ///< the circle's centre, square coordinates
    /// The square coordinates (rows from the bottom) of the world ray `d` (a unit vector:
    /// x right, y up, z at heading 0); `alpha` receives its angle off the lens's axis and `g`
    /// its normalised lens radius. False for a ray the lens cannot show (an orthographic lens
    /// beyond 90 degrees).
    bool Square(const double (&d)[3], double& sx, double& sy, double& alpha, double& g) const;

    /// Square() with the derivatives of (sx, sy) by the shot's heading, pitch and roll (per
    /// degree, in that order: `byTurn[i][0..1]`) and by the two distances (`byDistance`: sx by
    /// the horizontal one, sy by the vertical one). False where Square() is, or on the lens's
    /// axis itself (where the derivatives are not taken).
    bool SquareWithSlopes(const double (&d)[3], double& sx, double& sy, double& alpha, double& g,
                          double (&byTurn)[3][2], double (&byDistance)[2]) const;

    /// The turn's derivatives by heading, pitch and roll (radians): d rot / d angle.
    double dRot[3][3][3] = {};
    double distHorz = 1.0, distVert = 1.0;
};

/// The view of a shot at `heading`, `pitch`, `roll` (degrees) through the lens: square of
/// side N, loading scale c, distances (horizontal, vertical), projection, the circle's centre
/// off the square's middle (picture pixels, right and up).
ShotView MakeShotView(int32_t N, double loadingScale, double distHorz, double distVert, LensProjection projection,
                      double centreX, double centreY, double heading, double pitch, double roll);

/// The world ray (unit vector) of heading and elevation in radians.
void WorldRay(double heading, double elevation, double (&d)[3]);

/// Whether the stitching of the loaded squares carries anything of the camera beyond the old
/// equidistant model: another projection, a gain or a darkening (then each sample is
/// multiplied by its photometric factor).
bool StitchHasPhotometry(const Engine& e);

/// The panorama column (fractional, engine pixels) where the placement puts the middle of
/// Sorvi 2's or 3's picture at position X: X + N/2 - 1.5.
double SorviMiddleColumn(const Engine& e, double X);

/// The position X (fractional) that puts the middle of a Sorvi at heading `degrees`.
double PositionForHeading(const Engine& e, double degrees);

/// The heading (degrees) of the middle of Sorvi 2 or 3 at position X (fractional).
double HeadingOfPosition(const Engine& e, double X);
/// The same for a set of square side N.
double HeadingOfPosition(int32_t N, double X);

/// Sets the engine's values for the next stitching of the loaded squares from the camera
/// values: the lens's projection and darkening, each shot's circle centre (the camera's,
/// turned into loaded-square pixels with the loading scale), and, when the camera places the
/// shots, each Sorvi's position (whole pixels in X2, Y2, X3, Y3; the fraction as its sub-pixel
/// shift, Sorvi 1's heading too), pitch, roll and exposure. Rows: a placed shot sits at row 0,
/// its pitch in the stitching. With neutral camera values nothing changes.
void ApplyCameraToStitch(Engine& e, const CameraValues& camera);

}  // namespace rr
