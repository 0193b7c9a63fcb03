#pragma once
// The camera values of a set that the 608-byte settings record has no room for: the lens's
// projection, where the fisheye circle lies off the square's middle, the lens's darkening
// towards the rim, and each shot's heading, tilt and exposure. They live in a small text
// file beside the record ("HV_ST.CAM" beside "HV_ST.INI", "name.CAM" beside "name.INI"):
//
//     # camera values beside the settings record
//     projection = equisolid            # equidistant | equisolid | stereographic | orthographic
//     centre = 0.37 -0.21               # circle centre off the square's middle, picture pixels, right and up
//     vignetting = -0.3 0               # brightness at lens radius r: 1 + a r^2 + b r^4 of the centre's
//     shot1 = 0 0 0 1                   # heading pitch roll (degrees), exposure (factor): picture 1
//     shot2 = 120.4 -0.5 0.3 1.2        # picture 2
//     shot3 = 239.1 0.7 -0.2 0.8        # picture 3
//
// Every line is optional; a missing file, like an empty one, means an ideal equidistant lens
// centred in the square and the shots where the settings record places them. Units:
// - the lens radius r is 1 where a ray 90 degrees off the lens's axis lands;
// - darkening and exposure act on light (linear intensity), as a camera's do;
// - headings in degrees of the panorama (0 at its left edge, growing to the right; picture 2
//   normally near 120, picture 3 near 240), pitch up, roll counter-clockwise as the shot's
//   picture shows the world turned (see core/engine/camera_model.h for the exact rotation).

#include <array>
#include <cstdint>
#include <string>

namespace rr {

/// How a fisheye lens maps the angle off its axis to a radius on the picture.
enum class LensProjection : int32_t {
    kEquidistant = 0,    ///< r proportional to the angle (the program's model of old)
    kEquisolid = 1,      ///< r proportional to 2 sin(angle / 2): most circular fisheyes
    kStereographic = 2,  ///< r proportional to 2 tan(angle / 2)
    kOrthographic = 3,   ///< r proportional to sin(angle)
};
inline constexpr int32_t kLensProjections = 4;

/// "equidistant", "equisolid", "stereographic", "orthographic".
const char* LensProjectionName(LensProjection p);
/// The projection of a name as LensProjectionName writes it (any ASCII case); false otherwise.
bool ParseLensProjection(const std::string& name, LensProjection& out);

/// One shot's place and exposure (by picture: shot 1 is picture 1 of the set).
struct ShotValues {
    double heading = 0.0;   ///< degrees of the panorama
    double pitch = 0.0;     ///< degrees, up
    double roll = 0.0;      ///< degrees
    double exposure = 1.0;  ///< the shot's light over the scene's (1.2: 20 per cent brighter)
};

/// The nominal heading of picture k (1..3): 0, 120, 240 degrees.
inline constexpr double NominalHeading(int32_t picture) { return 120.0 * (picture - 1); }

struct CameraValues {
    LensProjection projection = LensProjection::kEquidistant;
    /// The fisheye circle's centre off the cut square's middle, picture pixels (right, up).
    double centreX = 0.0, centreY = 0.0;
    /// Darkening towards the rim: brightness 1 + a r^2 + b r^4 of the centre's.
    double vignetting[2] = {0.0, 0.0};
    /// Whether the file placed the shots (shot lines); without them the settings record's
    /// positions place the Sorvis as they always have.
    bool shotsGiven = false;
    std::array<ShotValues, 3> shot{ShotValues{0.0}, ShotValues{120.0}, ShotValues{240.0}};
    /// True when every value is the neutral one (nothing beyond the record).
    bool Neutral() const;
};

/// The side file that belongs to the settings record file `recordPath`: its name with the
/// extension replaced by ".CAM" (same case as the record's extension), or ".CAM" appended.
std::string CameraFilePathFor(const std::string& recordPath);

/// Reads the camera values from the text of a camera file. Unknown keys are ignored; a value
/// that is not a number (or out of range: an exposure not above 0, an angle not finite) makes
/// the line an error. Returns false with `error` naming the line ("line 3: ...").
bool ParseCameraValues(const std::string& text, CameraValues& out, std::string& error);

/// The text of a camera file for `v` (always every line, so the file shows what is in force).
std::string FormatCameraValues(const CameraValues& v);

/// Reads `path` into `out`. A missing file gives the neutral values and true. A file that
/// cannot be read, is larger than 64 KiB, or does not parse gives false with `error`.
bool ReadCameraFile(const std::string& path, CameraValues& out, std::string& error);

/// Writes `v` to `path` through a temporary file and a rename.
bool WriteCameraFile(const CameraValues& v, const std::string& path, std::string* error = nullptr);

}  // namespace rr
