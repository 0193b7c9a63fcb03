#pragma once
// The camera of a truth set, written from the frame conventions alone: world directions,
// a shot's heading, pitch and roll, the four lens projections, the circle on the picture and
// the lens's darkening towards the rim. Nothing here comes from the program under test, so
// that a fault in its camera model shows up against these sets instead of cancelling out.
//
// World: heading lambda grows to the right from 0, elevation phi from -90 (down) to +90 (up);
// direction (cos phi sin lambda, sin phi, cos phi cos lambda), x right, y up, z at heading 0.
// Camera: x right, y up, z along the lens axis. Picture: pixel centres at integer (i, j), j
// counted from the top row; "up" on the picture is -j.

#include <string>

namespace truth {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180.0;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

/// The world direction of a heading and an elevation, degrees.
Vec3 WorldDirection(double headingDeg, double elevationDeg);
/// Heading (degrees, 0 to 360) and elevation (degrees) of a world direction of any length.
void HeadingElevation(const Vec3& d, double& headingDeg, double& elevationDeg);

/// A shot's orientation, degrees: heading psi (to the right), pitch theta (> 0 looks up),
/// roll rho about the lens axis.
struct Orientation {
    double heading = 0, pitch = 0, roll = 0;
};

/// The camera ray of a world direction: lambda' = lambda - psi, then the pitch, then the roll.
Vec3 WorldToCamera(const Orientation& o, const Vec3& world);
/// The inverse of WorldToCamera.
Vec3 CameraToWorld(const Orientation& o, const Vec3& camera);

enum class Projection { Equidistant, Equisolid, Stereographic, Orthographic };

/// "equidistant", "equisolid", "stereographic", "orthographic".
const char* ProjectionName(Projection p);
bool ParseProjection(const std::string& name, Projection& p);

/// h(alpha) of the projection: the picture radius over f of a ray alpha radians off the axis
/// (alpha; 2 sin(alpha / 2); 2 tan(alpha / 2); sin alpha).
double LensRadius(Projection p, double alpha);
/// The angle alpha (radians) whose h(alpha) is `h`; false where no ray of the lens lands at
/// that radius (beyond 2 for equisolid, 1 for orthographic).
bool LensAngle(Projection p, double h, double& alpha);

/// A circular fisheye on a picture: r = f h(alpha) from the circle centre (cx, cy) (top-down
/// picture pixels), a field of `fieldDeg` (the circle's edge at alpha = field / 2), and the
/// darkening V = 1 + vigA rho^2 + vigB rho^4 with rho = h(alpha) / h(90 degrees).
struct Lens {
    Projection projection = Projection::Equidistant;
    double f = 1.0;
    double cx = 0, cy = 0;
    double fieldDeg = 185.0;
    double vigA = 0, vigB = 0;
};

/// The circle's radius in picture pixels: f h(field / 2).
double CircleRadius(const Lens& lens);
/// The picture point (x right, y down, top-down pixels) of a camera ray; false when the ray is
/// outside the lens's field.
bool CameraToPicture(const Lens& lens, const Vec3& camera, double& x, double& y);
/// The camera ray (unit length) through picture point (x, y); false outside the circle.
bool PictureToCamera(const Lens& lens, double x, double y, Vec3& camera);
/// The darkening of the lens for a ray alpha radians off the axis.
double Vignetting(const Lens& lens, double alpha);

}  // namespace truth
