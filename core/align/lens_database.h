#pragma once
// The lens database as the alignment's start. Where picture 1's EXIF names a camera and a
// lens that lensfun's database knows, the database gives the lens's projection (its fisheye
// type) and, with the camera's crop factor and the focal length, the angle off the axis that
// the rim of the cut square sees; that angle gives the start distances. The fit then refines
// both. lensfun is used only inside lens_database.cpp.
//
// The distances and the field. The stitching puts a ray alpha off the lens's axis at the
// normalised lens radius g(alpha) (core/engine/camera_model.h) times N / (pi distance) pixels
// of the loaded square from its centre, so the square's rim (N / 2 pixels out) sees the angle
// whose g is distance * pi / 2:
//     distance = g(alphaRim) / (pi / 2).
// A lens that shows 90 degrees exactly at the rim gives 1 whatever its projection. The rim
// angle comes from the sensor: the square's half side in millimetres (half its side in pixels
// times the pixel pitch, the 35 mm diagonal 43.27 mm over the crop factor spread over the
// picture's diagonal in pixels) over the focal length is the lens's own radius formula
// (equidistant alpha, equisolid 2 sin(alpha / 2), stereographic 2 tan(alpha / 2),
// orthographic sin alpha) at alphaRim.

#include <cstdint>
#include <string>

#include "core/formats/pano_metadata.h"
#include "core/settings/settings.h"

namespace rr {

/// What the database says about a shot's lens.
struct LensLookup {
    bool found = false;  ///< the database knows the lens (and it is a fisheye)
    std::string name;    ///< the lens's maker and model as the database names it
    LensProjection projection = LensProjection::kEquidistant;
    double cropFactor = 0.0;  ///< the camera's (from the database or the 35 mm focal), 0 if unknown
    double focalMm = 0.0;     ///< the real focal length where the database has it, else the EXIF's
};

/// Looks up the lens of `shot` (camera maker and model, lens maker and model, focal lengths)
/// in the installed database (the folder of lensfun's data the build found) together with the
/// user's own lens files ($XDG_DATA_HOME/lensfun, else ~/.local/share/lensfun, and the updates
/// downloaded below it), loaded once per process. Only fisheye lenses (equidistant,
/// equisolid, stereographic, orthographic) count as found: a rectilinear lens, an unknown
/// lens, an empty lens model or a database that cannot be loaded give `found` false.
/// Safe to call from several threads at once.
LensLookup LookUpLens(const ShotLens& shot);

/// The same in a database loaded from the XML files of `directory` only (for tests and for
/// a database kept elsewhere). An empty directory means the installed database.
LensLookup LookUpLens(const ShotLens& shot, const std::string& directory);

/// The angle off the axis (radians) that a lens of `projection` and focal length `focalMm`
/// shows at `radiusMm` from the centre of the sensor; 0 when the arguments are not positive
/// or the radius lies beyond what the projection reaches.
double LensAngleAtRadius(LensProjection projection, double focalMm, double radiusMm);

/// The start distance (see above) for a lens of `projection` and focal length `focalMm` on a
/// camera of `cropFactor`, pictures of `width` x `height` pixels and a square of side `N`;
/// 0 when any of them is unknown or the rim lies beyond the lens's reach.
double LensStartDistance(LensProjection projection, double focalMm, double cropFactor, int32_t width, int32_t height,
                         int32_t N);

/// What the lens database changed in a start.
struct LensStart {
    bool used = false;       ///< the database's projection became the start
    bool distances = false;  ///< and the distances too
    std::string name;        ///< the lens's name in the database
};

/// Sets the start of an alignment from the lens picture 1 names (`firstShot`, its file),
/// when the user set no camera values (`settings.camera` neutral): the database's projection
/// and, when the field can be worked out, the distances (the horizontal one from the field,
/// the vertical one keeping its ratio to the horizontal one; only within the range of fields
/// the search covers around the settings' distances). Pictures of `width` x `height`,
/// square of side `N`. A shot that cannot be read, has no EXIF or names a lens the database
/// does not know changes nothing.
LensStart StartFromLensDatabase(const std::string& firstShot, int32_t width, int32_t height, int32_t N,
                                Settings& settings, const std::string& directory = {});

}  // namespace rr
