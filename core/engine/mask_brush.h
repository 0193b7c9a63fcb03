#pragma once
// The brush of the strip window's mask painting: a disc of strength that rises towards its
// centre, written into the imposition mask with the current pen, after which the seam under
// the brush is blended again.

#include <cstdint>

#include "core/engine/engine.h"

namespace rr {

/// Largest brush radius in panorama pixels (pen size 25).
inline constexpr int32_t kMaxBrushRadius = 50;

/// Distance of offset (i, j), each -50..50: nint of the square root of i * i + j * j, from
/// a table filled on first use.
int32_t BrushDistance(int32_t i, int32_t j);

/// Strength a dab of radius R adds at distance d <= R with softness 0..4:
/// (((R - d - 1)^2) >> softness) >> 2.
int32_t BrushStrengthStep(int32_t radius, int32_t distance, int32_t softness);

/// True when a dab at panorama column xp (from the left) and row yp (from the top) may
/// paint: N / 6 <= xp <= 2 N - N / 6 and 50 <= yp <= N - 50.
bool BrushDabAllowed(const Engine& e, int32_t xp, int32_t yp);

/// One brush dab into the mask, if allowed: every word within distance R = 2 * penSize of
/// (xp, yp) takes pen kind 0..3 with its strength raised by BrushStrengthStep (capped at
/// 255), or becomes 0 under the eraser (kind 4). Words outside the panorama are left alone.
/// Pen size is held to 1..25 and softness to 0..4. Then the seam whose zone holds xp is
/// blended again. Returns the seam blended (1..3), or 0 when nothing was painted.
int32_t PaintMaskDab(Engine& e, int32_t xp, int32_t yp, int32_t penKind, int32_t penSize, int32_t penSoftness);

}  // namespace rr
