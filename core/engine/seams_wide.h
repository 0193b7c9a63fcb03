#pragma once
// The seam ramp on 256-bit vectors (AVX2): four pixels per vector, the blend of each channel
// in double lanes with the same operations as the plain Ramp in seams.cpp, so the bytes are
// the same. BlendSeams uses it when the wide kernels are on.

#include <emmintrin.h>

#include <cstdint>

namespace rr {

/// For j in [0, n): out[j] = the colour offsets (`lanes`: blue, green, red, 0 as 16-bit
/// lanes) added with saturation to nint(A + k[j] (B - A)) per channel (saturated into a
/// byte, X byte of A), A = a[j], B = b[j]. Does whole groups of four and returns how many
/// columns it did.
int32_t RampRunWide(const uint32_t* a, const uint32_t* b, const float* k, __m128i lanes, int32_t n, uint32_t* out);

}  // namespace rr
