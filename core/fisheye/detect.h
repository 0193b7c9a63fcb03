#pragma once
// Automatic detection of the fisheye circle in the three pictures of a set. The per-channel
// product of the three pictures is bright only where all three are bright, that is inside the
// circle whatever the scene; the circle's edge is found row by row, eight centre estimates are
// taken from fixed rows as meeting points of two perpendicular bisectors, and the estimates
// that disagree with most others are voted out.

#include <array>
#include <cstdint>
#include <string>

#include "core/image/pixel_image.h"

namespace rr {

/// Result of the detection: the circle centre in pixels of the first picture as it will be
/// displayed (after the quarter turn in portrait mode), cx from the left edge and cy counted
/// from the bottom row; zoom = circle diameter as a fraction of the picture height (0.2..2).
struct CircleDetection {
    int32_t cx = 0;
    int32_t cy = 0;
    float zoom = 1.0f;
};

/// Detects the circle in three decoded pictures (bottom-up rows, B G R X bytes). The pictures
/// are only read. Their size is taken from p1; pixels that p2 or p3 lacks (a picture of
/// another size, aligned at the top-left corner) count as black. fisheyeMode 1 (portrait)
/// carries the centre through the quarter turn the positioning applies to the picture.
/// Throws std::bad_alloc when its working tables (one byte a pixel) find no memory.
CircleDetection DetectFisheyeCircle(const PixelImage& p1, const PixelImage& p2, const PixelImage& p3,
                                    int32_t fisheyeMode);

/// Reads and decodes the three files of a set (".tif" by the TIFF reader, anything else as
/// JPEG) as ReadPictureSet does, and detects the circle in them. Returns false with `file` and
/// `reason` set when a file cannot be read or decoded or the set finds no memory; `out` is
/// then left unchanged.
bool DetectFisheyeCircleInFiles(const std::array<std::string, 3>& files, int32_t fisheyeMode, CircleDetection& out,
                                std::string& file, std::string& reason);

}  // namespace rr
