#pragma once
// Measures of a panorama against its scene: band PSNR, mean absolute error in regions, and
// where the grid scene's markers landed.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/truth_cases/picture_io.h"
#include "tools/truth_cases/scene.h"

namespace truth {

/// A region of the panorama: headings from `heading0` to `heading1` (degrees, may wrap past
/// 360) and elevations from `elevation0` to `elevation1`.
struct Region {
    std::string name;
    double heading0 = 0, heading1 = 360, elevation0 = -80, elevation1 = 80;
};
/// The middles of the three shots: headings within 30 degrees of 0, 120, 240, elevations
/// within 30.
std::vector<Region> ShotMiddles();

/// PSNR (dB) of `panorama` against `ideal` (same size) over the pixels whose centre lies in
/// the band |elevation| <= 80 degrees, blue, green and red together; infinity when they agree.
double BandPsnr(const Rgb8& panorama, const Rgb8& ideal);
/// Mean absolute difference (levels, over B, G, R) in a region.
double RegionMae(const Rgb8& panorama, const Rgb8& ideal, const Region& region);

/// Where the markers of the grid scene landed in a panorama.
struct MarkerReport {
    int32_t expected = 0, found = 0;
    double rms = 0, worst = 0;  ///< distance to the true place, panorama pixels
    double turnDeg = 0;         ///< the best-fit rotation between found and true places
    double turnHeading = 0;     ///< its part about the vertical (degrees, > 0 to the right)
    double turnTilt = 0;        ///< the angle between the turned and the true up (degrees)
    double rmsAfterTurn = 0;    ///< distances once the turn is taken out, panorama pixels
    /// Each found marker: its true heading and elevation and where it was found, panorama
    /// pixels right and down of its true place.
    struct Offset {
        double heading = 0, elevation = 0, dx = 0, dy = 0;
    };
    std::vector<Offset> offsets;
};
/// Finds the markers (red on grey) of the grid scene in `panorama`: each blob's centre as the
/// weighted mean of its pixels' directions (weight: red over green in linear light, times the
/// pixel's solid angle), matched to the nearest marker within 4 degrees.
MarkerReport FindMarkers(const Rgb8& panorama);

/// The rotation (unit quaternion w, x, y, z) that best turns `from` onto `to` (least squares
/// over unit vectors, Horn's closed form).
std::array<double, 4> BestRotation(const std::vector<Vec3>& from, const std::vector<Vec3>& to);
Vec3 Rotate(const std::array<double, 4>& q, const Vec3& v);

}  // namespace truth
