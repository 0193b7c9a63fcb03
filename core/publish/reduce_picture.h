#pragma once
// Pictures made smaller: the levels of the cube faces, the preview and the copy for the disk
// of a published panorama.

#include <cstdint>

#include "core/image/pixel_image.h"

namespace rr {

/// `source` reduced to `width` x `height` (each 1 .. the source's) into `out` (allocated here):
/// every pixel the mean of the source pixels its area covers, those partly covered by the part
/// covered, per channel, rounded to the nearest. Rows spread over threads; the same bytes as
/// one after the other.
void ReducePicture(const PixelImage& source, int32_t width, int32_t height, PixelImage& out);

/// `picture` (even width and height) halved into `out` (allocated here): each pixel the mean
/// of a 2 x 2 block, per channel, rounded half up (X byte 0). Rows spread over threads.
void HalvePicture(const PixelImage& picture, PixelImage& out);

}  // namespace rr
