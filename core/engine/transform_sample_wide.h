#pragma once
// The transform's sampler on 256-bit vectors (AVX2): two points per vector, each 128-bit half
// doing exactly the float operations of the 128-bit kernel in transform_sample.cpp in the same
// order, so the bytes are the same.

#include <cstddef>
#include <cstdint>

#include "core/engine/transform_sample.h"

namespace rr {

/// SampleRowNarrow on 256-bit vectors; only on a processor with AVX2.
void SampleRowWide(const uint32_t* src, size_t stride, const SamplePoint* points, int32_t n, uint32_t* dstRow);

}  // namespace rr
