#pragma once
// The panorama engine's state: the working size, the nine working images, the Sorvis'
// positions, angles, distances, colour and brightness values, seam and mask settings.
// Operations are free functions taking the Engine they act on (see core/engine/*.h).

#include <cstdint>
#include <vector>

#include "core/engine/events.h"
#include "core/engine/sorvi_chain.h"
#include "core/image/numerics.h"
#include "core/image/pixel_image.h"
#include "core/settings/camera_values.h"
#include "core/settings/seam_widths.h"
#include "core/settings/settings.h"

namespace rr {

struct LogoState;

/// Spare zero rows above every working image except the source square.
inline constexpr int32_t kSpareRows = 100;

/// Selection codes of the Sorvis: 2, 3 and 4 stand for Sorvi 1, 2 and 3.
inline constexpr int32_t kSelectSorvi1 = 2;
inline constexpr int32_t kSelectSorvi2 = 3;
inline constexpr int32_t kSelectSorvi3 = 4;

/// Projection models of the transform.
enum ProjectionModel : int32_t {
    kModelProjection = 0,
    kModelRotation = 1,
    kModelLoadingScale = 2,
    kModelUniformScale = 4,
};

/// Values of the two previews that do not change from one button press to the next, kept so
/// that an interactive step recomputes only what its setting changed.
struct PreviewCache {
    // Projection preview: q of every pixel (row-major, N x N) for one N, radians per pixel
    // and half pi. The lens scales only multiply it.
    int32_t projN = 0;
    float projRadiansPerPixel = 0.0f;
    float projHalfPi = 0.0f;
    std::vector<float> q;
    // Rotation preview: radius and angle of every (i, j) of the quarter for one half.
    int32_t rotHalf = 0;
    std::vector<float> radius;
    std::vector<double> angle;
};

struct Engine {
    // ---- working size (SetWorkingSize) ----
    int32_t N = 2;           ///< side of the source square and of every Sorvi, pixels
    int32_t half = 1;        ///< N div 2
    int32_t W = 4;           ///< panorama width = 2 N
    int32_t H = 2;           ///< panorama height = N
    int32_t wrapColumn = 3;  ///< W - half: column where the left half of Sorvi 1 is placed

    // ---- working images (rows bottom-up) ----
    PixelImage source;     ///< N x N, no spare rows: the cut-out square of the current slot
    PixelImage master[3];  ///< Sorvi 1..3 as fixed so far, N x N + spare rows
    PixelImage placed[3];  ///< Sorvi 1..3 as the placement reads them, N x N + spare rows
    PixelImage panorama;   ///< W x H + spare rows
    PixelImage mask;       ///< ImpositionMask: W x H words + spare rows (strength | kind << 16)

    // ---- selection and modes ----
    int32_t selected = kSelectSorvi1;            ///< selection code 2, 3 or 4
    int32_t multiMode = 0;                       ///< 1 = rotation acts on all three Sorvis
    int32_t morphMode = 0;                       ///< 1 = plain averaging over the whole overlap
    int32_t projectionModel = kModelProjection;  ///< kept in project files; transforms take theirs in the request

    // ---- transform parameters ----
    float rotation[3] = {0.0f, 0.0f, 0.0f};  ///< degrees, Sorvi 1..3
    float distHorz = 1.0f;                   ///< horizontal distance, [0.01, 2.0]
    float distVert = 1.0f;                   ///< vertical distance, [0.01, 2.0]
    double angularSpan = 1.0;                ///< radians represented by W, [1.0, 2 pi]
    float pixelsPerRadian = 4.0f;
    float radiansPerPixel = 0.25f;
    float vertLensScale = 4.0f;
    float horzLensScale = 4.0f;
    float subPixelX[3] = {0.0f, 0.0f, 0.0f};  ///< sub-pixel shift of each Sorvi at the next stitching (right)
    float subPixelY[3] = {0.0f, 0.0f, 0.0f};  ///< (up); 0 after every stitching
    float centreX[3] = {0.0f, 0.0f, 0.0f};    ///< fisheye circle of each Sorvi off the square's middle at the
    float centreY[3] = {0.0f, 0.0f, 0.0f};    ///< next stitching (right, up, pixels); 0 after every stitching
    float tiltPitch[3] = {0.0f, 0.0f, 0.0f};  ///< tilt of each shot taken back at the next stitching (degrees,
    float tiltRoll[3] = {0.0f, 0.0f, 0.0f};   ///< up; counter-clockwise); 0 after every stitching
    /// The lens's projection, each shot's exposure and the lens's darkening at the next
    /// stitching (the neutral values after every stitching: equidistant, 1, 0).
    LensProjection stitchProjection = LensProjection::kEquidistant;
    float stitchExposure[3] = {1.0f, 1.0f, 1.0f};  ///< Sorvi 1..3
    float stitchVignetting[2] = {0.0f, 0.0f};
    float loadScaleX = 1.0f;
    float loadScaleY = 1.0f;
    float halfPi = kHalfPiF;  ///< polar angle of the middle row

    /// The set's camera values in force (the start of the alignment; what the stitching of the
    /// loaded squares was given by ApplyCameraToStitch).
    CameraValues camera;
    /// What each master and placed copy holds, as the steps from its square (sorvi_chain.h).
    SorviChain masterChain[3];
    SorviChain placedChain[3];
    /// Sharpen passes since the panorama was last assembled (the sharpening lives only there).
    int32_t sharpenCount = 0;

    // ---- colour and brightness ----
    int32_t brightness[3] = {127, 127, 127};  ///< Sorvi 1..3
    int32_t colourRed = 127, colourGreen = 127, colourBlue = 127;
    int32_t offsetRed = 1, offsetGreen = 1, offsetBlue = 1;  ///< 128 - colour value (ColourOffsets)

    // ---- placement (panorama pixels: columns from the left, rows from the bottom) ----
    int32_t X2 = 0, Y2 = 1;  ///< Sorvi 2
    int32_t X3 = 0, Y3 = 1;  ///< Sorvi 3

    // ---- seams and masks ----
    int32_t seamIndex = kDefaultSeamIndex;    ///< entry of the seam list (core/settings/seam_widths.h): s and the ramp
    float rampSlope[3] = {0.0f, 0.0f, 0.0f};  ///< per seam, from the seam list's entry at each blend
    int32_t clearLogic = 0;                   ///< 1 = the imposition mask acts
    int32_t penKind = 0;                      ///< 0 standard, 1..3 Sorvi pens, 4 eraser
    int32_t gaussian = 0;                     ///< the Gaussian switch

    // ---- shell coupling ----
    int32_t busy = 0;         ///< 1 while a long operation runs; input is ignored meanwhile
    int32_t pendingKind = 0;  ///< DeferredRecompile codes
    int32_t lastKind = 0;
    int32_t viewsExist = 0;  ///< 1 once the strip and viewer windows exist

    // ---- transform bookkeeping ----
    int32_t progressRows = 0;  ///< 64-row progress counter, carried from one transform to the next
    PreviewCache previewCache;

    Settings* settings = nullptr;  ///< the settings the engine reads (savedZoom, xPosSorvi2/3, seamIndex)
    /// The logo whose band covers the panorama's bottom rows wherever the panorama is finished
    /// (an assembly, a seam, a sharpen pass); none when null. The owner keeps it alive.
    LogoState* logo = nullptr;
    /// Who hears what changed; never null (SilentEvents() when nobody listens).
    EngineEvents* events = &SilentEvents();
};

}  // namespace rr
