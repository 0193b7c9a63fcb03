#pragma once
// The cases of the bench, by name: how the three shots of a set and the camera depart from a
// level rig with an ideal equidistant lens. A case gives the departures; SetFor turns them
// into the physical truth of a set of a given picture size.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/truth_cases/camera.h"

namespace truth {

/// One shot: orientation (heading absolute, degrees) and exposure factor (linear light).
struct ShotTruth {
    Orientation orientation;
    double exposure = 1.0;
};

struct CaseSpec {
    std::string name;
    std::string about;
    Projection projection = Projection::Equidistant;
    double fieldDeg = 185.0;
    /// Circle centre off the picture's middle, picture pixels right and down at a picture
    /// height of 1000 (scaled with the height).
    double centreDx = 0, centreDy = 0;
    double vigA = 0, vigB = 0;
    /// Heading, pitch, roll (degrees) added to the nominal 0 / 120 / 240, and exposure.
    std::array<ShotTruth, 3> departures;
};

/// Every case of the bench, in table order.
const std::vector<CaseSpec>& Cases();
/// The case of that name; nullptr when there is none.
const CaseSpec* FindCase(const std::string& name);

/// The circle's radius as a fraction of the picture height (the same for every case: the
/// lens's field decides f, not the circle's size).
inline constexpr double kCircleRadiusOfHeight = 0.46;

/// The physical truth of a set: picture size, lens, the three shots.
struct SetTruth {
    int32_t width = 0, height = 0;
    Lens lens;
    std::array<ShotTruth, 3> shots;
};

/// The truth of case `spec` for pictures of width x height: circle radius 0.46 height, f from
/// the field, shots at 0 / 120 / 240 degrees plus the departures.
SetTruth SetFor(const CaseSpec& spec, int32_t width, int32_t height);

}  // namespace truth
