#include "core/formats/bmp_writer.h"

#include <bit>

#include "core/formats/file_io.h"

namespace rr {

namespace {

constexpr size_t kHeaderBytes = 54;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

void FillHeader(uint8_t* h, const PixelImage& image, size_t pixelBytes) {
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(kHeaderBytes + pixelBytes));  // file size
    Put32(h + 6, 0);                                                 // two reserved words
    Put32(h + 10, kHeaderBytes);                                     // offset of the pixels
    Put32(h + 14, 40);                                               // information header size
    Put32(h + 18, static_cast<uint32_t>(image.width));
    Put32(h + 22, static_cast<uint32_t>(image.height));  // positive: bottom-up
    Put16(h + 26, 1);                                    // planes
    Put16(h + 28, 32);                                   // bits per pixel
    // compression, image size, resolutions and colour counts are all 0
    for (size_t i = 30; i < kHeaderBytes; ++i) h[i] = 0;
}

size_t PixelBytes(const PixelImage& image) {
    if (image.Empty()) return 0;
    return static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

}  // namespace

std::vector<uint8_t> BmpFileBytes(const PixelImage& image) {
    const size_t pixelBytes = PixelBytes(image);
    std::vector<uint8_t> bytes(kHeaderBytes + pixelBytes);
    FillHeader(bytes.data(), image, pixelBytes);
    for (size_t i = 0; i < pixelBytes / 4; ++i) Put32(bytes.data() + kHeaderBytes + 4 * i, image.pixels[i]);
    return bytes;
}

int32_t WriteBmp(const PixelImage& image, const std::string& fileName, std::string* error) {
    const size_t pixelBytes = PixelBytes(image);
    if (pixelBytes == 0 || image.pixels.size() * 4 < pixelBytes || pixelBytes > 0x7fffffffu - kHeaderBytes) {
        if (error != nullptr) *error = "no picture to write";
        return 0;
    }
    uint8_t header[kHeaderBytes];
    FillHeader(header, image, pixelBytes);
    // The words are B, G, R, X in memory on this little-endian machine: written as they are.
    static_assert(std::endian::native == std::endian::little);
    return WriteFileReplacing(fileName, {{header, kHeaderBytes}, {image.pixels.data(), pixelBytes}}, error) ? 1 : 0;
}

}  // namespace rr
