#pragma once
// The 32-bit BMP writer: a picture written unchanged as an uncompressed Windows bitmap.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// The file bytes of `image` as a 32-bit BMP: 14-byte file header, 40-byte information header
/// (positive height: rows bottom-up), then the W x H words of the picture byte for byte
/// (spare rows are not written). 54 + 4 x W x H bytes.
std::vector<uint8_t> BmpFileBytes(const PixelImage& image);

/// Writes `image` as a 32-bit BMP file through a temporary file renamed over `fileName`, so a
/// failed write leaves an existing file untouched. Returns 1 on success, 0 otherwise (`error`
/// then names the reason).
int32_t WriteBmp(const PixelImage& image, const std::string& fileName, std::string* error = nullptr);

}  // namespace rr
