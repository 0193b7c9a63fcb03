// The general decoder: JPEG bytes in memory through libjpeg-turbo's TurboJPEG API, decoded
// straight into a fresh block that replaces the decoded picture only when the whole decode
// succeeded.

#include <turbojpeg.h>

#include <utility>

#include "core/formats/decoded_picture.h"

namespace rr {

bool DecodePicture(DecodedPicture& picture, const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || size > static_cast<size_t>(0x7fffffff)) return false;
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr) return false;
    bool ok = false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colourspace) == 0 &&
        width > 0 && height > 0 && width <= kMaxDecodeSide && height <= kMaxDecodeSide &&
        int64_t(width) * height <= kMaxDecodePixels) {
        // Room for (W + 1) x (H + 3) words, all zero; the rows go to the first W x H words.
        PixelWords block;
        AssignZeroWords(block, static_cast<size_t>(width + 1) * static_cast<size_t>(height + 3));
        // Any warning (premature end of data, corrupt entropy data) counts as failure: only a
        // completely decoded picture replaces the previous one.
        if (tjDecompress2(handle, bytes, static_cast<unsigned long>(size),
                          reinterpret_cast<unsigned char*>(block.data()), width, width * 4, height, TJPF_BGRX,
                          TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) == 0) {
            // TurboJPEG fills the spare byte with FF; our pictures carry X = 0.
            const size_t count = static_cast<size_t>(width) * height;
            for (size_t i = 0; i < count; ++i) block[i] &= 0x00ffffffu;
            picture.image.width = width;
            picture.image.height = height;
            picture.image.spareRows = 3;
            picture.image.pixels = std::move(block);
            ok = true;
        }
    }
    tjDestroy(handle);
    return ok;
}

}  // namespace rr
