// The TIFF reader and the quarter turn on any file. Contract: a refused file leaves the
// decoded picture as it was, unless it failed among the rows (then the declared size holds);
// a read picture keeps the block promise, is within the side limit and the pixel budget, has
// the size TifPictureSize reports; four quarter turns give the picture back.

#include "contract.h"
#include "core/formats/decoded_picture.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemoryFile file;
    const std::string name = file.Hold(data, size);
    DecodedPicture picture;
    picture.image = fuzz::Sentinel();
    const DecodedPicture before = picture;
    int32_t declaredW = 0, declaredH = 0;
    const bool declared = TifPictureSize(name, declaredW, declaredH);
    const int32_t read = DecodeTif(picture, name);
    CONTRACT(read == 0 || read == 1);
    if (read == 0) {
        if (!fuzz::Same(picture.image, before.image)) fuzz::CheckDecodedBlock(picture.image);
        return 0;
    }
    CONTRACT(declared && declaredW == picture.image.width && declaredH == picture.image.height);
    CONTRACT(picture.image.width <= kMaxDecodeSide && picture.image.height <= kMaxDecodeSide);
    CONTRACT(int64_t(picture.image.width) * picture.image.height <= kMaxDecodePixels);
    CONTRACT(int64_t(picture.image.width) * picture.image.height * 3 <= int64_t(size));
    fuzz::CheckDecodedBlock(picture.image);
    const std::vector<uint32_t> original(
        picture.image.pixels.begin(),
        picture.image.pixels.begin() + size_t(picture.image.width) * picture.image.height);
    const int32_t w = picture.image.width, h = picture.image.height;
    for (int turn = 1; turn <= 4; ++turn) {
        TurnQuarter(picture);
        CONTRACT(picture.image.width == (turn % 2 ? h : w) && picture.image.height == (turn % 2 ? w : h));
        fuzz::CheckDecodedBlock(picture.image);
    }
    CONTRACT(std::equal(original.begin(), original.end(), picture.image.pixels.begin()));
    return 0;
}
