// The JPEG decode wrapper and the quarter turn on any bytes. Contract: a refused input leaves
// the decoded picture exactly as it was; a decoded one has the size its header declares
// (JpegPictureSize), within the side limit and the pixel budget, X bytes 0 and the block
// promise; four quarter turns give it back. Declared sizes over a million pixels are left to
// the budget tests: zero-filling them would only slow the search.

#include "contract.h"
#include "core/formats/decoded_picture.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0;
    const bool header = JpegPictureSize(data, size, w, h);
    if (header) {
        CONTRACT(w >= 1 && h >= 1);
        if (int64_t(w) * h > (int64_t(1) << 20)) return 0;
    }
    DecodedPicture picture;
    picture.image = fuzz::Sentinel();
    const DecodedPicture before = picture;
    if (!DecodePicture(picture, data, size)) {
        CONTRACT(fuzz::Same(picture.image, before.image));
        return 0;
    }
    CONTRACT(header && picture.image.width == w && picture.image.height == h);
    CONTRACT(w <= kMaxDecodeSide && h <= kMaxDecodeSide && int64_t(w) * h <= kMaxDecodePixels);
    CONTRACT(picture.image.pixels.size() == size_t(w + 1) * size_t(h + 3));
    fuzz::CheckDecodedBlock(picture.image);
    for (size_t i = 0; i < size_t(w) * h; ++i) CONTRACT(XOf(picture.image.pixels[i]) == 0);
    const std::vector<uint32_t> original(picture.image.pixels.begin(), picture.image.pixels.begin() + size_t(w) * h);
    for (int turn = 1; turn <= 4; ++turn) {
        TurnQuarter(picture);
        fuzz::CheckDecodedBlock(picture.image);
    }
    CONTRACT(picture.image.width == w && picture.image.height == h);
    CONTRACT(std::equal(original.begin(), original.end(), picture.image.pixels.begin()));
    return 0;
}
