#pragma once
// A picture made smaller by area averaging: the preview and the file-system copy of a
// published panorama.

#include <cstdint>

#include "core/image/pixel_image.h"

namespace rr {

/// `source` reduced to `width` x `height` (each 1 .. the source's) into `out` (allocated here):
/// every pixel the mean of the source pixels its area covers, those partly covered by the part
/// covered, per channel, rounded to the nearest. Rows spread over threads; the same bytes as
/// one after the other.
void ReducePicture(const PixelImage& source, int32_t width, int32_t height, PixelImage& out);

}  // namespace rr
