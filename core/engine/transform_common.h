#pragma once
// Small pieces shared by the exact transform and the two nearest-neighbour previews: the
// angle of a column and of a row of model 0, the degree factors of the rotations, and nint
// by the conversion instruction.

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "core/engine/engine.h"

namespace rr::transform_detail {

// Degrees to radians of the exact rotation, and the slightly smaller one of the preview.
constexpr float kDegToRad = 0.01745329f;
constexpr float kPreviewDegToRad = 0.01745154f;

inline float AngleA(const Engine& e, float dx) { return static_cast<float>(double(dx) * double(e.radiansPerPixel)); }
inline float AngleB(const Engine& e, float dy) {
    return static_cast<float>(double(e.halfPi) - double(dy) * double(e.radiansPerPixel));
}

// nint for |v| < 2^31: the conversion instruction rounds in the default mode, halves to
// even, exactly as nearbyint does, without a library call.
inline int32_t NintFast(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

inline int32_t SelectedIndex(const Engine& e) { return std::clamp(e.selected - kSelectSorvi1, 0, 2); }

}  // namespace rr::transform_detail
