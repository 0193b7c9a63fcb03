/*
 * Routes a finished panorama to the JPEG, BMP or 16-bit TIFF writer chosen by the ending of its
 * path, and turns each writer's error text into a single `reason`. A JPEG gets the metadata route
 * only when `options.metadataShot` is set. WritePanoramaJpegFile handles a JPEG that is already
 * encoded: it writes those bytes as they are, or with the metadata segments inserted.
 */
#include "core/formats/panorama_file.h"

#include <cctype>

#include "core/formats/bmp_writer.h"
#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "core/formats/tiff_writer.h"

namespace rr {

PanoramaFileKind PanoramaFileKindOf(const std::string& path) {
    std::string lower = path;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto ends = [&](const std::string& e) {
        // The ending must be shorter than the whole name, so a file named just ".jpg" is Unknown.
        // Because the copy is lowered first, "PANO.JPG" counts as a Jpeg.
        return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".jpg") || ends(".jpeg")) return PanoramaFileKind::Jpeg;
    if (ends(".bmp")) return PanoramaFileKind::Bmp;
    if (ends(".tif") || ends(".tiff")) return PanoramaFileKind::Tiff;
    return PanoramaFileKind::Unknown;
}

bool WritePanoramaFile(const PixelImage& image, const std::string& path, const PanoramaFileOptions& options,
                       std::string& reason, std::string* warning, const std::vector<uint16_t>* deep,
                       Progress& progress) {
    progress.Stage("Saving");
    // The stop request is checked only here, before any writer runs; a stop asked later has no
    // effect in this function.
    if (progress.StopRequested()) {
        reason = "cancelled";
        return false;
    }
    std::string error;
    bool ok = false;
    switch (PanoramaFileKindOf(path)) {
        case PanoramaFileKind::Jpeg:
            if (options.metadataShot != nullptr)
                ok = SavePanoramaJpeg(image, path, options.jpegQuality, *options.metadataShot, warning, &error);
            else
                ok = SaveJpeg(image, path, options.jpegQuality, &error);
            break;
        // WriteBmp reports success as 1, so any other value counts as failure.
        case PanoramaFileKind::Bmp: ok = WriteBmp(image, path, &error) == 1; break;
        case PanoramaFileKind::Tiff:
            // The samples in `deep` are used as given, top row first; otherwise the 8-bit image is
            // widened, and Widen16 also flips its bottom-up rows.
            ok = deep ? WriteTiff16(*deep, image.width, image.height, path, &error)
                      : WriteTiff16(Widen16(image), image.width, image.height, path, &error);
            break;
        case PanoramaFileKind::Unknown: error = "unknown output type (the name must end in .jpg, .bmp or .tif)"; break;
    }
    // A writer that fails without giving any text still produces a non-empty reason.
    if (!ok) reason = error.empty() ? "cannot be written" : error;
    return ok;
}

bool WritePanoramaJpegFile(const std::vector<uint8_t>& encoded, int32_t width, int32_t height, const std::string& path,
                           const PanoramaFileOptions& options, std::string& reason, std::string* warning) {
    std::string error;
    bool ok = false;
    // An empty buffer means encoding failed, so JpegEncodeFailure's text becomes the reason and
    // nothing is written.
    if (encoded.empty())
        error = JpegEncodeFailure(width, height);
    else if (options.metadataShot != nullptr)
        ok = SavePanoramaJpegFile(encoded, width, height, path, *options.metadataShot, warning, &error);
    else
        ok = WriteFileReplacing(path, encoded.data(), encoded.size(), &error);
    if (!ok) reason = error.empty() ? "cannot be written" : error;
    return ok;
}

}  // namespace rr
