#pragma once
// Seam blending of the three overlaps of the panorama, and the imposition mask words that
// pull a seam towards one Sorvi ("Clear Logic").
//
// The three seams, numbered as everywhere in the program:
//   seam 1: Sorvi 1 (left, A) and Sorvi 3 (right, B), near the panorama's left edge;
//   seam 2: Sorvi 2 (left) and Sorvi 1 (right, A), at the panorama's right edge;
//   seam 3: Sorvi 3 (left, B) and Sorvi 2 (right, A), in the middle.
// Each blended pixel reads the placed copies of Sorvis A and B, the imposition mask word at
// the same panorama pixel, and writes the panorama. Rows are counted from the bottom.

#include <cstdint>

#include "core/engine/engine.h"
#include "core/settings/seam_widths.h"

namespace rr {

// ---- imposition mask words: strength in bits 0..15, pen kind in bits 16..31 ----

/// Pen kinds of the mask and the brush. Kinds 1..3 pull towards Sorvi 1..3; the eraser
/// writes the whole word 0 and never appears in the mask.
inline constexpr int32_t kPenStandard = 0;
inline constexpr int32_t kPenEraser = 4;

/// Mask word of strength 0..255 (0 = not painted) and pen kind 0..3.
inline constexpr uint32_t MaskWord(uint32_t strength, uint32_t kind) { return (strength & 0xFFFFu) | (kind << 16); }
inline constexpr uint32_t MaskStrength(uint32_t word) { return word & 0xFFFFu; }
inline constexpr uint32_t MaskKind(uint32_t word) { return word >> 16; }

/// The seam a brush dab at panorama column `xp` (pixels from the left) blends again:
/// below 0.75 N seam 1, from 0.75 N to 1.25 N seam 3, above 1.25 N seam 2.
int32_t SeamAtColumn(const Engine& e, int32_t xp);

/// Overlap width of `seam` (1..3) in pixels under the current positions; 0 or negative
/// means the two Sorvis do not overlap and the seam blends nothing.
int32_t SeamOverlap(const Engine& e, int32_t seam);

// ---- blending ----

/// Blends seam 1, then seam 2, then seam 3 into the panorama, then calls the repaintViews
/// hook. Works over panorama rows on several threads; the bytes equal the serial run.
void BlendSeams(Engine& e);

/// A step that writes panorama rows [r0, r1) from the placed copies alone (the placement).
using PanoramaRowsStep = void (*)(Engine& e, int32_t r0, int32_t r1);

/// BlendSeams with `first` run over each block of rows just before the seams blend them, so
/// that the rows are blended while the cache still holds them: the same bytes as `first`
/// over rows 0 .. max(H, N) - 1 followed by BlendSeams (every step of a row writes that row only).
void BlendSeamsAfter(Engine& e, PanoramaRowsStep first);

/// Blends one seam (1..3) into the panorama; any other number does nothing. Takes the
/// seam's ramp slope from the seam width first. No repaint.
void BlendSeam(Engine& e, int32_t seam);

/// Every mask word, spare rows included, := 0; then BlendSeams and the repaintViews hook.
void ClearMask(Engine& e);

}  // namespace rr
