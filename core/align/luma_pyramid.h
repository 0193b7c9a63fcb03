#pragma once
// What the alignment compares: the logarithm of each picture's luminance (so that another
// exposure is a mere offset), level 0 at the picture's size and each further level halved,
// black and clipped pixels marked unusable (not a number).

#include <cstdint>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr::align {

struct LumaLevel {
    int32_t width = 0, height = 0;
    std::vector<float> value;  ///< log(luminance + offset) per pixel, rows from the bottom; NaN = unusable
    float At(int32_t x, int32_t y) const { return value[size_t(y) * size_t(width) + size_t(x)]; }
};

struct LumaPyramid {
    std::vector<LumaLevel> levels;  ///< level 0 at the picture's size
};

/// The pyramid of a picture (B, G, R words, rows from the bottom) down to a level about
/// `coarsestHeight` pixels high. Levels finer than the first one at most `finestHeight` pixels
/// high stay empty (width 0): a fit on a level that high already places the shots within a
/// small part of a picture pixel, and the finer ones would only cost time. Rows run on the
/// worker threads.
LumaPyramid BuildLumaPyramid(const PixelImage& picture, int32_t coarsestHeight, int32_t finestHeight);

/// The finest level that holds values.
int32_t FinestLevel(const LumaPyramid& p);

/// Bilinear sample of level `l` at a point in level-0 picture coordinates (pixel centres at
/// integers), with the gradient (per level-0 pixel) from the differences one level pixel
/// either side. False where any pixel read is unusable or outside.
bool SampleLuma(const LumaPyramid& p, int32_t l, double x, double y, float& value, float& gx, float& gy);

/// The value alone (no gradient).
bool SampleLuma(const LumaPyramid& p, int32_t l, double x, double y, float& value);

}  // namespace rr::align
