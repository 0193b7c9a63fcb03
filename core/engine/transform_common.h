#pragma once
// Small pieces shared by the exact transform and the two nearest-neighbour previews: the
// angle of a column and of a row of model 0, and nint by the conversion instruction (the
// degree factors of the rotations are in degree_factors.h).

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "core/engine/degree_factors.h"
#include "core/engine/engine.h"

namespace rr::transform_detail {

inline float AngleA(const Engine& e, float dx) { return static_cast<float>(double(dx) * double(e.radiansPerPixel)); }
inline float AngleB(const Engine& e, float dy) {
    return static_cast<float>(double(e.halfPi) - double(dy) * double(e.radiansPerPixel));
}

// nint for |v| < 2^31: the conversion instruction rounds in the default mode, halves to
// even, exactly as nearbyint does, without a library call.
inline int32_t NintFast(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

inline int32_t SelectedIndex(const Engine& e) { return std::clamp(e.selected - kSelectSorvi1, 0, 2); }

}  // namespace rr::transform_detail
