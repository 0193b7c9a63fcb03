#pragma once
// The cube-face sampler's blend on 256-bit vectors (AVX2): eight face pixels at a time, their
// neighbours gathered and blended with 16-bit multiply-adds in the order BlendBilinear blends
// them, so the bytes are the plain sampler's. Chosen by WideKernelsEnabled().

#include <cstdint>

namespace rr {

/// Samples the n pixels of one face row from a W x H panorama (rows stored bottom-up, W H
/// below 2^31): pixel i blends the panorama's rows r0[i] and r1[i] (counted from the top) at
/// columns c0[i] and the next one (column 0 after the last), with the 1/256 weights wx[i] and
/// wy[i] (0..256), as BlendBilinear does, into out[i].
void SampleRowWide(const uint32_t* pano, int32_t W, int32_t H, int32_t n, const int32_t* c0, const int32_t* r0,
                   const int32_t* r1, const int32_t* wx, const int32_t* wy, uint32_t* out);

}  // namespace rr
