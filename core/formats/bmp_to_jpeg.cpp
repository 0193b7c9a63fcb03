/*
 * Maps the BMP file, checks it and locates its pixels with ParseBmp, and hands those rows straight
 * to the JPEG encoder. The result is written either plainly or with the panorama metadata built
 * for the picture's size. The rows point into the mapping, so `file` must stay open until encoding
 * is done.
 */
#include "core/formats/bmp_to_jpeg.h"

#include <new>

#include "core/formats/bmp_reader.h"
#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"

namespace rr {

bool EncodeBmpFile(const std::string& in, const std::string& out, int32_t quality, std::string* error,
                   bool* inputFailed, const std::string* metadataShot, std::string* warning) {
    // Set first so that every return up to a successful ParseBmp blames the input. It is cleared
    // once parsing succeeds, so later failures blame the output.
    if (inputFailed != nullptr) *inputFailed = true;
    MappedFile file;
    if (!file.Open(in)) {
        if (error != nullptr) *error = file.Reason();
        return false;
    }
    BmpPixels pixels;
    if (!ParseBmp(file.Data(), file.Size(), pixels, error)) return false;
    if (inputFailed != nullptr) *inputFailed = false;
    jpeg::SourceRows rows;
    rows.bottomRow = pixels.bottomRow;
    rows.stride = pixels.stride;
    rows.bytesPerPixel = pixels.bytesPerPixel;
    rows.width = pixels.width;
    rows.height = pixels.height;
    const std::vector<uint8_t> jpeg = EncodeJpegRows(rows, quality);
    if (jpeg.empty()) {
        // Every size ParseBmp accepts can be encoded: only the memory for it was lacking.
        if (error != nullptr) *error = kNotEnoughMemory;
        return false;
    }
    if (metadataShot == nullptr) return WriteFileReplacing(out, jpeg.data(), jpeg.size(), error);
    PanoDescription pano;
    pano.width = rows.width;
    pano.height = rows.height;
    const PanoMetadata metadata = BuildPanoMetadata(pano, *metadataShot);
    if (warning != nullptr) *warning = metadata.warning;
    // A lack of memory while writing with metadata is reported like an encoding one, instead of
    // escaping as an exception.
    try {
        return WriteJpegWithMetadata(out, jpeg, metadata.segments, error);
    } catch (const std::bad_alloc&) {
        if (error != nullptr) *error = kNotEnoughMemory;
        return false;
    }
}

}  // namespace rr
