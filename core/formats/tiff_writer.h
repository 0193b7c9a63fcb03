#pragma once
// The 16-bit TIFF panorama: RGB, 16 bits a channel, uncompressed strips written by libtiff
// into memory and then to the file through a temporary file and a rename, like every output.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// Writes `rgb` (width x height pixels of R, G, B, 16 bits each, rows from the top) to
/// `path` as an uncompressed 16-bit RGB TIFF. False with `error` when it cannot be written.
bool WriteTiff16(const std::vector<uint16_t>& rgb, int32_t width, int32_t height, const std::string& path,
                 std::string* error = nullptr);

/// The 8-bit picture (B, G, R words, rows from the bottom) widened to the 16-bit rows
/// WriteTiff16 takes (each byte v becomes 257 v).
std::vector<uint16_t> Widen16(const PixelImage& picture);

}  // namespace rr
