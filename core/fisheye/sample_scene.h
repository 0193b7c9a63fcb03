#pragma once
// A synthetic fisheye set for a first try and for end-to-end checks: an analytic scene around
// the photographer (coloured by heading, sky above, ground below, posts every 30 degrees, two
// lines of latitude, a sun) seen through an equidistant circular fisheye lens, three shots turned 120 degrees to
// the right each.

#include <cstdint>

#include "core/engine/engine.h"
#include "core/image/pixel_image.h"
#include "core/settings/settings.h"

namespace rr {

/// Colour of the scene (B, G, R packed, X 0) in the direction `heading` (radians, 0 = axis of
/// the first picture, growing to the right, any value) and `elevation` (radians, -pi/2 below
/// to pi/2 above).
uint32_t SampleSceneColour(double heading, double elevation);

/// The lens and framing of the sample pictures: a picture of `width` x `height` pixels with
/// the fisheye circle at its centre, its diameter `zoom` x `side` (the square side: the
/// shorter side of the picture), and an equidistant mapping of `pixelsPerRadian` chosen so
/// that the program's transform (loading scale from `zoom`, both distances 1.0) unrolls it
/// exactly.
struct SampleLens {
    int32_t width = 0;
    int32_t height = 0;
    int32_t side = 0;
    float zoom = 0.95f;
    double pixelsPerRadian = 0.0;
};

/// The lens for pictures of `width` x `height` (their difference even, so that the square
/// window sits exactly on the circle).
SampleLens MakeSampleLens(int32_t width, int32_t height);

/// Renders shot `k` (0, 1, 2: the camera turned 120 k degrees to the right) into `picture`
/// (rows bottom-up; black outside the circle).
void RenderSamplePicture(const SampleLens& lens, int32_t k, PixelImage& picture);

/// How one shot of a sample set departs from the ideal rig: the camera turned further
/// (`yaw`, degrees, to the right), tilted (`pitch`, degrees, up), rolled about its axis
/// (`roll`, degrees, counter-clockwise as seen in the picture), a lens whose field differs by
/// `fieldScale` (1.02: the circle shows 2 per cent more angle), an exposure factor, and the
/// circle centre moved by (`centreDx`, `centreDy`) pixels (right, up).
struct SampleShot {
    double yaw = 0.0, pitch = 0.0, roll = 0.0;
    double fieldScale = 1.0;
    double exposure = 1.0;
    double centreDx = 0.0, centreDy = 0.0;
};

/// Shot `k` rendered through the departures of `shot`; with the default SampleShot the
/// picture equals RenderSamplePicture's.
void RenderSamplePicture(const SampleLens& lens, int32_t k, const SampleShot& shot, PixelImage& picture);

/// Peak signal-to-noise ratio in dB of a 2N x N panorama against the sample scene (blue,
/// green and red; panorama pixel (c, r) shows heading (c + 0.5) pi / N and elevation
/// (r - N/2 + 0.5) pi / N), over the rows within 75 degrees of the horizon. 0 for a picture
/// of another shape.
double ScenePsnr(const PixelImage& panorama);

/// Renders the three shots of a sample set (slot k + 1 from `shots[k]`) and loads them into
/// `engine` as opening the set's pictures with `settings` would (landscape pictures, the
/// saved window): SetWorkingSize, the squares cut and loaded. The steps after loading
/// (CompileLoadedSet) are left to the caller. The engine is pointed at `settings`.
void LoadSampleSet(Engine& engine, Settings& settings, const SampleLens& lens, const SampleShot shots[3]);

/// The settings that compile the sample set (landscape pictures, width >= height): the window
/// on the circle (`savedShiftX`, `savedShiftY`), the lens value, distances 1.0, landscape
/// mode, automatic compile, and the start
/// places of Sorvi 2 and 3 that put every Sorvi's centre column at its heading. Other fields
/// keep their defaults; the directories are left as given in `base`.
SettingsRecord SampleSettings(const SampleLens& lens, SettingsRecord base);

}  // namespace rr
