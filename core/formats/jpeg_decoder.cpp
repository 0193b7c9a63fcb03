// The general decoder: JPEG bytes in memory through libjpeg-turbo's TurboJPEG API, decoded
// straight into a fresh block that replaces the decoded picture only when the whole decode
// succeeded.

#include <turbojpeg.h>

#include <utility>

#include "core/formats/decoded_picture.h"

namespace rr {

namespace {

// The TurboJPEG handle of one decode, released on every way out (std::bad_alloc included).
struct Decompressor {
    tjhandle handle = tjInitDecompress();
    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (handle != nullptr) tjDestroy(handle);
    }
};

// Reads the header's size into width and height; false when there is none.
bool HeaderSize(tjhandle handle, const uint8_t* bytes, size_t size, int& width, int& height) {
    if (bytes == nullptr || size == 0 || size > static_cast<size_t>(0x7fffffff)) return false;
    int subsampling = 0, colourspace = 0;
    return tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                               &colourspace) == 0 &&
           width > 0 && height > 0;
}

}  // namespace

bool JpegPictureSize(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height) {
    Decompressor d;
    int w = 0, h = 0;
    if (d.handle == nullptr || !HeaderSize(d.handle, bytes, size, w, h)) return false;
    width = w;
    height = h;
    return true;
}

bool DecodePicture(DecodedPicture& picture, const uint8_t* bytes, size_t size) {
    Decompressor d;
    tjhandle handle = d.handle;
    if (handle == nullptr) return false;
    bool ok = false;
    int width = 0, height = 0;
    // The side limit and the pixel budget are checked before anything is allocated.
    if (HeaderSize(handle, bytes, size, width, height) && width <= kMaxDecodeSide && height <= kMaxDecodeSide &&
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
    return ok;
}

}  // namespace rr
