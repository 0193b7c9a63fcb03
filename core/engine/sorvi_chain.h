#pragma once
// What a Sorvi's picture is, as a chain of the steps that made it from the square cut out of
// its shot: the loading scale, the stitching's projection, fixed rotations, brightness and
// normalisation. The engine keeps one chain for each master and each placed copy and extends
// it with every operation that writes them; the renderer follows a chain backwards to map a
// Sorvi pixel straight to the decoded picture and sample it once, and forwards to apply the
// tone steps to that sample.
//
// Coordinates are those of the transform: pixel (x, y) of an N x N picture (rows from the
// bottom) lies at (x - cdx, y - cdy) from its centre, cdx = cdy = N / 2 - 0.5.

#include <cstdint>
#include <vector>

#include "core/settings/camera_values.h"

namespace rr {

struct ChainStep {
    enum Kind : int32_t {
        kLoad = 0,        ///< the loading scale (source square -> loaded square)
        kProject = 1,     ///< the stitching's projection (loaded square or Sorvi -> Sorvi)
        kRotate = 2,      ///< a rotation about the picture's centre
        kBrightness = 3,  ///< a brightness value added (engine: offset 128 - value)
        kNormalize = 4,   ///< channel gains of the normalisation (blue, green, red)
    };
    Kind kind = kLoad;
    // kLoad
    float scaleX = 1.0f, scaleY = 1.0f;
    // kProject: the transform's values as the step used them
    float radiansPerPixel = 0.0f, halfPi = 0.0f, horzLensScale = 0.0f, vertLensScale = 0.0f;
    float shiftX = 0.0f, shiftY = 0.0f, centreX = 0.0f, centreY = 0.0f, pitch = 0.0f, roll = 0.0f;
    LensProjection projection = LensProjection::kEquidistant;
    float exposure = 1.0f;
    float vignetting[2] = {0.0f, 0.0f};
    // kRotate (degrees, the exact transform's degree factor; `preview` = the nearest-neighbour
    // preview's turn, whose angle factor and centre differ slightly)
    float degrees = 0.0f;
    bool preview = false;
    // kBrightness
    int32_t brightness = 127;
    // kNormalize
    float gains[3] = {1.0f, 1.0f, 1.0f};

    bool IsGeometry() const { return kind == kLoad || kind == kProject || kind == kRotate; }
    bool operator==(const ChainStep& o) const;
};

struct SorviChain {
    std::vector<ChainStep> steps;
    /// Which slot (1..3) of the set the chain starts from (its square); 0 = none yet.
    int32_t slot = 0;
    bool operator==(const SorviChain& o) const { return slot == o.slot && steps == o.steps; }
    bool Empty() const { return steps.empty(); }
    /// Whether the chain's picture is still the loaded square (no projection yet).
    bool LoadedSquare() const;
};

/// Follows `chain` backwards from pixel (x, y) of its picture (N x N) to the source square
/// of its slot. `factors`, when given, holds one value per step of the chain: a projection
/// step's photometric factor at that point (1 without exposure or darkening), 1 for the
/// others. False when a step maps the point nowhere (a ray the lens cannot see).
bool MapToSquare(const SorviChain& chain, int32_t N, double x, double y, double& sx, double& sy,
                 double* factors = nullptr);

/// Applies the chain's light steps in their order to one channel value (0 = blue, 1 = green,
/// 2 = red) sampled from the square: each projection step multiplies by its factor (from
/// MapToSquare), each brightness step adds `brightnessBias` - value, each normalisation its
/// gain. `brightnessBias` is 128 in the engine's own panorama and 127 in the fine render (the
/// start value 127 changes nothing there). The steps clamp to 0..255 as the engine's
/// saturating steps do.
float ApplyTone(const SorviChain& chain, int channel, float value, int32_t brightnessBias, const double* factors);

/// Whether the chain has tone steps that change a value (brightness not at the bias's
/// neutral value, gains not 1).
bool HasTone(const SorviChain& chain, int32_t brightnessBias);

}  // namespace rr
