#pragma once
// Drawing a decoded picture (bottom-up rows, B G R X bytes) into a window.

#include <QImage>

#include "core/image/pixel_image.h"

namespace rr {

/// The picture turned upright and stretched smoothly (averaging, like halftone stretching) to
/// `width` x `height` pixels. A null image when the picture is empty, its block is smaller
/// than it claims, or the target size is not positive.
QImage StretchedPicture(const PixelImage& picture, int width, int height);

}  // namespace rr
