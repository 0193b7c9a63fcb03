#pragma once
// A small reader for uncompressed 24- and 32-bit BMP files (bottom-up or top-down rows), for
// the command-line encoder and the tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// Where the pixels of a checked BMP file lie inside its bytes: `bottomRow` is the bottom row,
/// the row above it `stride` bytes further (negative for top-down files); bytes B, G, R(, X).
struct BmpPixels {
    const uint8_t* bottomRow = nullptr;
    ptrdiff_t stride = 0;
    int32_t bytesPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
};

/// Checks BMP file bytes as ReadBmp does and locates their pixels without copying them.
bool ParseBmp(const uint8_t* bytes, size_t size, BmpPixels& pixels, std::string* error = nullptr);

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
