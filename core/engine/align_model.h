#pragma once
// The model the automatic alignment measures with: luminance copies of the three masters
// (reduced, or the masters themselves at full size), the steps the alignment's values are
// applied with (placement, rotation, projection with the shot's circle centre and tilt),
// followed for one panorama point at a time, and the overlap mismatch of a set of values.
// Internal to the alignment (core/engine/auto_align.cpp, align_fit.cpp).

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/engine/auto_align.h"
#include "core/engine/engine.h"
#include "core/image/pixel_image.h"

namespace rr::align {

constexpr float kNoLuma = -1.0f;
constexpr float kDegreeF = 0.01745329f;  // the rotation model's degree, as the transform uses it

// Parameters of the search, in this order: positions, rotations, distances, then what the
// stitching takes back of each shot (its circle's centre, its pitch and roll), searched only
// while the masters are loaded squares.
enum Param {
    kX2,
    kY2,
    kX3,
    kY3,
    kRot1,
    kRot2,
    kRot3,
    kHorz,
    kVert,
    kCentreX1,
    kCentreY1,
    kCentreX2,
    kCentreY2,
    kCentreX3,
    kCentreY3,
    kPitch1,
    kPitch2,
    kPitch3,
    kRoll1,
    kRoll2,
    kRoll3,
    kParams
};
using Vec = std::array<double, kParams>;

// The luminance of the three masters reduced by `factor`: per block of factor x factor
// pixels the mean of up to 4 x 4 of them spread evenly over it (every pixel up to factor 4;
// a block with one unusable pixel among them is unusable). At full size nothing is copied:
// the masters' pixels are read as they are sampled.
struct Level {
    int32_t factor = 1;
    int32_t n = 0;
    std::array<std::vector<float>, 3> luma;
    std::array<const PixelImage*, 3> master{};  // at full size
};

// What stays fixed during a search: sizes, the projection's angular span, the mask.
struct Context {
    int32_t N = 0, half = 0, W = 0;
    double centre = 0;
    double angularSpan = 1.0;
    double halfPi = 0;
    bool loaded = false;
    const PixelImage* mask = nullptr;
};

struct Chain {
    double cosPhi[3], sinPhi[3];
    bool project = false;
    double rpp = 0, hs = 0, vs = 0;
    // What the stitching takes back of each shot (as the transform's tilt and centre).
    bool tilted[3] = {false, false, false};
    double cosPitch[3], sinPitch[3], cosRoll[3], sinRoll[3];
    double centreX[3] = {0, 0, 0}, centreY[3] = {0, 0, 0};
};

// The three overlaps: the Sorvis A and B (0..2) and the panorama columns both cover.
struct Overlap {
    int a, b;
    double lo, hi;
};

struct Measure {
    double mismatch = std::numeric_limits<double>::infinity();  // per cent of luminance
    double mean[3] = {0, 0, 0};                                 // mean of A - B per overlap, luminance levels
    int64_t count[3] = {0, 0, 0};
    int64_t total = 0;
    double logMean[3] = {0, 0, 0};  // mean of the relative differences per overlap
    double part[3] = {0, 0, 0};     // the mismatch of each overlap alone
    size_t begin[3] = {0, 0, 0};    // where each overlap's differences lie in `diffs`
    size_t end[3] = {0, 0, 0};
};

// Rows of the panorama grid the measure reads (at most).
constexpr int32_t kGridRows = 150;

/// The luminance copies: the masters as they are (full size) or reduced by `factor`.
Level FullLevel(const Engine& e);
Level Reduced(const Engine& e, int32_t factor);
/// Bilinear sample of Sorvi k's copy at full-size master coordinates; false where a
/// neighbour is unusable or outside.
bool Sample(const Level& l, int k, double sx, double sy, float& out);

Chain MakeChain(const Context& c, const Vec& v);
Context MakeContext(const Engine& e);
/// The projection's last steps for Sorvi k, from the sines and cosines of its point's angles.
bool Project(const Context& c, const Level& l, const Chain& ch, int k, double sa, double ca, double sb, double cb,
             float& out);
bool SorviColumn(const Context& c, const Vec& v, int k, double p, double& xs);
bool SorviRow(const Context& c, const Vec& v, int k, double r, double& ys);
/// Luminance of Sorvi k at panorama point (p, r) under the values v.
bool SorviAt(const Context& c, const Level& l, const Chain& ch, const Vec& v, int k, double p, double r, float& out);

std::array<Overlap, 3> Overlaps(const Context& c, const Vec& v);
/// The overlap mismatch of v on copy l along the panorama grid of `step`; `diffs` receives
/// the relative differences of the grid's points, then the plain ones. `fixedOverlaps`: the
/// columns measured, else those of v.
Measure Evaluate(const Context& c, const Level& l, int32_t step, const Vec& v, std::vector<float>& diffs,
                 const std::array<Overlap, 3>* fixedOverlaps = nullptr);
/// The step of the panorama grid for a copy reduced by `factor`.
int32_t GridStep(int32_t N, int32_t factor, int32_t maxRows);

Vec ToVec(const AlignValues& a);
/// Whole pixels (and shifts in hundredths on loaded squares), rotations in hundredths of a
/// degree, distances in thousandths: the values as the engine holds them.
AlignValues FromVec(const Vec& v, const AlignValues& keep, bool subPixels);

}  // namespace rr::align
