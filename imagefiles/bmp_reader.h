#pragma once
// A small reader for uncompressed 24- and 32-bit BMP files (bottom-up or top-down rows), for
// the command-line encoder and the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pixel_image.h"

namespace rr {

/// Decodes BMP file bytes into `image` (rows bottom-up, bytes B, G, R, X; X as stored for
/// 32-bit files, 0 for 24-bit files; no spare rows). Accepts a 40-byte or longer information
/// header, 24 or 32 bits per pixel, no compression (or bit fields in the usual B, G, R
/// order), either row order. Sizes are checked against the data and against 32767 per side
/// before anything is allocated. On failure returns false, leaves `image` unchanged and
/// puts the reason in `error` when given.
bool ReadBmp(const uint8_t* bytes, size_t size, PixelImage& image, std::string* error = nullptr);

/// Reads a BMP file (see above).
bool ReadBmpFile(const std::string& fileName, PixelImage& image, std::string* error = nullptr);

}  // namespace rr
