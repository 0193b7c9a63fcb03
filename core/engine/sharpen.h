#pragma once
// Sharpening of the finished panorama, the Gaussian switch of the seam bands, and the undo
// of everything only previewed in the placed copies.

#include <cstdint>

#include "core/engine/engine.h"

namespace rr {

/// Sharpens the panorama once, in place: every pixel off the border gets, per byte (blue,
/// green, red, X), S = clamp(57 P - 14 (sum of its four direct neighbours), 0, 255) and
/// becomes (S + 15 P) >> 4. All reads see the unfiltered panorama; the border rows and
/// columns keep their values. The caller repaints the views.
void Sharpen(Engine& e);

/// The same pass on any picture (the rendered panorama).
void SharpenPicture(PixelImage& picture);

/// Flips the Gaussian switch and assembles the panorama. The menu shows a check mark while
/// `gaussian` is 1.
void ToggleGaussian(Engine& e);

/// Placed copy of each Sorvi := its master, spare rows included; AssemblePanorama.
void Undo(Engine& e);

}  // namespace rr
