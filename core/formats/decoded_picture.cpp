#include "core/formats/decoded_picture.h"

#include <algorithm>

namespace rr {

void TurnQuarter(DecodedPicture& picture) {
    PixelImage& image = picture.image;
    const int32_t w = image.width, h = image.height;
    if (w <= 0 || h <= 0) return;
    const size_t count = static_cast<size_t>(w) * h;
    // Both allocations come first: without memory the picture stays as it was.
    const size_t needed = static_cast<size_t>(h) * (w + 2);
    if (image.pixels.size() < needed) image.pixels.reserve(needed);
    std::vector<uint32_t> turned(count);
    // New pixel (x', y') of the h-wide, w-tall picture is old pixel (y', h - 1 - x').
    for (int32_t y2 = 0; y2 < w; ++y2) {
        uint32_t* out = turned.data() + static_cast<size_t>(y2) * h;
        for (int32_t x2 = 0; x2 < h; ++x2) out[x2] = image.pixels[static_cast<size_t>(h - 1 - x2) * w + y2];
    }
    std::copy(turned.begin(), turned.end(), image.pixels.begin());
    // A tall picture turned needs more room after it than its block had: h x (w + 2) words.
    if (image.pixels.size() < needed) image.pixels.resize(needed, 0u);
    image.width = h;
    image.height = w;
    image.spareRows = static_cast<int32_t>(image.pixels.size() / static_cast<size_t>(h)) - w;
}

void EmptyDecodedPicture(DecodedPicture& picture) {
    picture.image.width = 0;
    picture.image.height = 0;
    picture.image.spareRows = 0;
    PixelWords().swap(picture.image.pixels);
}

}  // namespace rr
