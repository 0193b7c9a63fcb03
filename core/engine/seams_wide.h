#pragma once
// The seam blend on 256-bit vectors (AVX2): four pixels per vector, the blend of each channel
// in double lanes with the same operations as the plain Ramp and Impose in seams.cpp, so the
// bytes are the same. BlendSeams uses them when the wide kernels are on.

#include <emmintrin.h>

#include <cstdint>

namespace rr {

/// For j in [0, n): out[j] = the colour offsets (`lanes`: blue, green, red, 0 as 16-bit
/// lanes) added with saturation to nint(A + k[j] (B - A)) per channel (saturated into a
/// byte, X byte of A), A = a[j], B = b[j]. Does whole groups of four and returns how many
/// columns it did.
int32_t RampRunWide(const uint32_t* a, const uint32_t* b, const float* k, __m128i lanes, int32_t n, uint32_t* out);

/// What a run of columns takes before the mask acts: Sorvi A's pixel, Sorvi B's, or the ramp.
enum class SeamSource { kA, kB, kRamp };

/// The blend of one run under the acting imposition mask, for j in [0, n) in whole groups of
/// four: R = a[j], b[j], or the ramp nint(A + k[j] (B - A)) per channel with A's X byte
/// (A = a[j], B = b[j]); where mask[j] has a strength s != 0 and its kind picks a target T
/// (kind 0: A when t[j] <= 0.5, else B; kindA: A; kindB: B), R = nint(b R + a T) per channel
/// with R's X byte, a = float(s) * 0.003921568f, b = 1 - a in float32, each saturated into a
/// byte; out[j] = R with the colour offsets (`lanes` as in RampRunWide). Returns how many
/// columns it did.
int32_t ImposeRunWide(const uint32_t* a, const uint32_t* b, const float* k, const float* t, const uint32_t* mask,
                      SeamSource source, uint32_t kindA, uint32_t kindB, __m128i lanes, int32_t n, uint32_t* out);

}  // namespace rr
