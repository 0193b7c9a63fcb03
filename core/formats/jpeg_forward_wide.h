#pragma once
// The forward pass's block kernel on 256-bit vectors (AVX2), used when the wide kernels are
// on (core/image/cpu_features.h).
// It gives exactly the samples and coefficients of the 128-bit kernel in jpeg_forward.cpp.

#include <cstdint>

namespace rr::jpeg {

/// Colour conversion, DCT and quantisation of the block at column x0 of eight canvas rows
/// (`rows[r]`: B, G, R, X words). `luma` and `chroma` are the divisors in natural order, in
/// double precision; the coefficients go to `out[0..2]` in zig-zag order. Returns false when a
/// DCT product could round differently from the extended-precision pass; the caller then
/// redoes the block with the plain kernel.
bool ForwardBlockWide(const uint32_t* const rows[8], int32_t x0, const double* luma, const double* chroma,
                      int16_t* const out[3]);

}  // namespace rr::jpeg
