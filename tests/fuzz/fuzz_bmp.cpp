// The BMP reader on any bytes. Contract: a refused file leaves the picture exactly as it was
// and gives a reason; an accepted one has a size within the side limit that the pixels
// located by ParseBmp agree with, W x H words, and its pixels are the file's.

#include "contract.h"
#include "core/formats/bmp_reader.h"
#include "core/formats/decoded_picture.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PixelImage image = fuzz::Sentinel();
    const PixelImage before = image;
    std::string error;
    const bool read = ReadBmp(data, size, image, &error);
    BmpPixels located;
    const bool parsed = ParseBmp(data, size, located);
    CONTRACT(read == parsed);
    if (!read) {
        CONTRACT(fuzz::Same(image, before));
        CONTRACT(!error.empty());
        return 0;
    }
    CONTRACT(image.width >= 1 && image.height >= 1);
    CONTRACT(image.width <= kMaxDecodeSide && image.height <= kMaxDecodeSide);
    CONTRACT(located.width == image.width && located.height == image.height);
    CONTRACT(image.pixels.size() == size_t(image.width) * size_t(image.height));
    CONTRACT(located.bytesPerPixel == 3 || located.bytesPerPixel == 4);
    // Every pixel lies inside the file's bytes and was copied from there.
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = located.bottomRow + ptrdiff_t(y) * located.stride;
        CONTRACT(row >= data && row + size_t(image.width) * located.bytesPerPixel <= data + size);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = row + size_t(x) * located.bytesPerPixel;
            const uint32_t word = image.At(x, y);
            CONTRACT(BlueOf(word) == p[0] && GreenOf(word) == p[1] && RedOf(word) == p[2]);
        }
    }
    return 0;
}
