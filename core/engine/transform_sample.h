#pragma once
// The transform's 4 x 4 cubic Lagrange sampler. Three kernels give the same bytes: the plain
// scalar reference (for the tests), the 128-bit kernel (one point per vector, each channel
// in its own float lane) and, in transform_sample_wide.cpp, the 256-bit kernel (two points
// per vector) used when the wide kernels are on (core/image/cpu_features.h).

#include <cstddef>
#include <cstdint>

namespace rr {

/// One destination pixel to sample: its column, the source word of the bottom-left pixel of
/// its 4 x 4 neighbourhood, and the fractions tx, ty in [-0.5, 0.5].
struct SamplePoint {
    size_t first = 0;
    int32_t x = 0;
    float tx = 0.0f, ty = 0.0f;
    /// What the weighted sums are multiplied by before they are rounded (a shot's exposure and
    /// the lens's darkening taken back); only SampleRowScaled reads it.
    float factor = 1.0f;
};

/// The weight constants of the cubic Lagrange interpolation through -1, 0, 1, 2.
inline constexpr float kLagrangeA = 0.16667f;
inline constexpr float kLagrangeB = 0.33333f;
inline constexpr float kLagrangeC = 0.5f;

/// The four weights of the columns (or rows) x0 .. x0 + 3 for the fraction t.
inline void LagrangeWeightsOf(float t, float w[4]) {
    w[3] = (t * t - 1.0f) * t * kLagrangeA;
    w[2] = ((1.0f - t) * t * kLagrangeC + 1.0f) * t;
    w[1] = ((kLagrangeC * t - 1.0f) * t - kLagrangeC) * t + 1.0f;
    w[0] = ((-kLagrangeA * t + kLagrangeC) * t - kLagrangeB) * t;
}

/// The plain reference: the 4 x 4 neighbourhood whose bottom-left word is `p` (rows `stride`
/// words apart), per channel the sum over the rows r of (the sum over the columns c of
/// pixel times wx[c], from 0 in the order c = 0..3) times wy[r], from 0 in the order r = 0..3,
/// in float32; then k = nint(sum), 0 for k <= 0, 255 for k >= 255, else the even one of k and
/// k + 1. Returns B, G, R in the low three bytes (X byte 0).
uint32_t SampleNeighbourhoodReference(const uint32_t* p, size_t stride, float tx, float ty);

/// Samples the n points of one destination row from `src` (rows `stride` words apart) and
/// writes each point's B, G, R into dstRow[x], keeping its X byte. The 128-bit kernel.
void SampleRowNarrow(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow);

/// SampleRowNarrow with each point's weighted sums multiplied by its `factor` (float32)
/// before they are rounded and clamped. The stitching uses it when the camera carries an
/// exposure or a darkening; with every factor 1 it writes what SampleRowNarrow writes.
void SampleRowScaled(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow);

/// The same through the wide kernel when the wide kernels are on, else the 128-bit one.
void SampleRow(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow);

}  // namespace rr
