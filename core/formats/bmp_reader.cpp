/*
 * Reads uncompressed 24- and 32-bit BMP data into a PixelImage. ParseBmp checks the header and
 * returns a view into the caller's bytes, with a bottom-row pointer and signed stride, without
 * copying. ReadBmp copies that view row by row, and ReadBmpFile reads the whole file first.
 * Failures set a short reason when an error string is given.
 */
#include "core/formats/bmp_reader.h"

#include <climits>
#include <utility>

#include "core/formats/file_io.h"

namespace rr {

namespace {

// BMP fields are little-endian: the low byte comes first.
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

bool Refuse(std::string* error, const char* reason) {
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace

bool ParseBmp(const uint8_t* bytes, size_t size, BmpPixels& pixels, std::string* error) {
    if (bytes == nullptr || size < 54 || bytes[0] != 'B' || bytes[1] != 'M') return Refuse(error, "not a BMP file");
    const uint32_t dataOffset = Get32(bytes + 10);
    const uint32_t headerSize = Get32(bytes + 14);
    if (headerSize < 40 || 14 + uint64_t(headerSize) > size) return Refuse(error, "unsupported BMP header");
    const int32_t width = static_cast<int32_t>(Get32(bytes + 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32(bytes + 22));
    const uint32_t bits = Get16(bytes + 28);
    const uint32_t compression = Get32(bytes + 30);
    if (bits != 24 && bits != 32) return Refuse(error, "only 24- and 32-bit BMP files are supported");
    // With bit fields, the three masks follow a 40-byte info header at offsets 54 to 65.
    if (compression == 3 && bits == 32) {
        // Bit fields: accepted only in the usual order (red, green, blue masks).
        if (size < 66) return Refuse(error, "truncated BMP header");
        if (Get32(bytes + 54) != 0x00ff0000u || Get32(bytes + 58) != 0x0000ff00u || Get32(bytes + 62) != 0x000000ffu)
            return Refuse(error, "unsupported BMP colour masks");
    } else if (compression != 0) {
        return Refuse(error, "compressed BMP files are not supported");
    }
    // INT32_MIN has no positive counterpart, so it is refused before negation.
    if (rawHeight == INT32_MIN) return Refuse(error, "bad BMP size");
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return Refuse(error, "bad BMP size");
    // Rows are padded to a multiple of 4 bytes. A width of 3 at 24 bits gives (72 + 31) / 32 x 4 =
    // 12 bytes: 9 of pixels and 3 of padding.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // Computed in 64 bits; with both sizes capped at 32767 the product cannot overflow.
    if (uint64_t(dataOffset) + stride * uint64_t(height) > size) return Refuse(error, "truncated BMP file");

    pixels.bytesPerPixel = static_cast<int32_t>(bits / 8);
    pixels.width = width;
    pixels.height = height;
    // For top-down files, the view starts at the last stored row and steps backwards, so row 0 is
    // always the bottom row.
    pixels.stride = topDown ? -static_cast<ptrdiff_t>(stride) : static_cast<ptrdiff_t>(stride);
    pixels.bottomRow = bytes + dataOffset + (topDown ? stride * static_cast<uint64_t>(height - 1) : 0);
    return true;
}

bool ReadBmp(const uint8_t* bytes, size_t size, PixelImage& image, std::string* error) {
    BmpPixels view;
    if (!ParseBmp(bytes, size, view, error)) return false;
    PixelImage result;
    // Filled into a local image and moved out at the end, so `image` is replaced in one step.
    result.Allocate(view.width, view.height);
    const int step = view.bytesPerPixel;
    for (int32_t y = 0; y < view.height; ++y) {
        const uint8_t* in = view.bottomRow + view.stride * y;
        uint32_t* out = result.Row(y);
        for (int32_t x = 0; x < view.width; ++x, in += step)
            out[x] = PackBGR(in[0], in[1], in[2], step == 4 ? in[3] : 0);
    }
    image = std::move(result);
    return true;
}

bool ReadBmpFile(const std::string& fileName, PixelImage& image, std::string* error) {
    std::vector<uint8_t> bytes;
    // The bytes outlive the parsed view only for the length of ReadBmp, which copies them before
    // they are freed.
    if (!ReadWholeFile(fileName, bytes)) return Refuse(error, "cannot read the file");
    return ReadBmp(bytes.data(), bytes.size(), image, error);
}

}  // namespace rr
