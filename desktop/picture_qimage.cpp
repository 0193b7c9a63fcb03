#include "desktop/picture_qimage.h"

namespace rr {

QImage StretchedPicture(const PixelImage& picture, int width, int height) {
    if (picture.Empty() || width <= 0 || height <= 0) return {};
    const size_t needed = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (picture.pixels.size() < needed) return {};
    // Format_RGB32 is B, G, R, X in memory on a little-endian machine: the block is used as it
    // is, without a copy; the scaled result is turned upright (rows are stored bottom-up).
    const QImage view(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      static_cast<qsizetype>(picture.width) * 4, QImage::Format_RGB32);
    return view.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).mirrored(false, true);
}

}  // namespace rr
