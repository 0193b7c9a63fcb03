#pragma once
// Degrees to radians as the engine's rotations take them: float32 factors, the exact
// rotation's and the slightly smaller one of the rotation preview. They are part of the
// results (a rotated Sorvi's bytes depend on them), so every rotation takes them from here.

namespace rr {

/// Radians per degree of the exact rotation (and the fixed tilt of a stitching).
inline constexpr float kDegToRad = 0.01745329f;
/// Radians per degree of the rotation preview.
inline constexpr float kPreviewDegToRad = 0.01745154f;

}  // namespace rr
