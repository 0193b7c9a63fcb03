#pragma once
// A finished panorama written to a file whose name's ending says the type: JPEG (with the 360
// description and a shot's EXIF when asked), BMP, or 16-bit TIFF. Every type goes through a
// temporary file renamed over the target, so a failed write leaves an existing file whole.

#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"
#include "core/image/progress.h"

namespace rr {

/// Kinds of panorama file, by the name's ending, without regard to case: .jpg or .jpeg, .bmp,
/// .tif or .tiff.
enum class PanoramaFileKind { Jpeg, Bmp, Tiff, Unknown };
PanoramaFileKind PanoramaFileKindOf(const std::string& path);

struct PanoramaFileOptions {
    int32_t jpegQuality = 95;  ///< 1..100, for a JPEG
    /// For a JPEG: when given, the panorama's metadata (the 360 description and the EXIF of
    /// the shot file it names, which may be empty) goes into the file.
    const std::string* metadataShot = nullptr;
};

/// Writes `image` (rows bottom-up) to `path` by its ending. A TIFF takes `deep` (R, G, B of
/// 16 bits, rows from the top) when given, else the image's bytes widened. False with `reason`
/// when not written; `warning`, when given, receives why a shot's camera data was left out of
/// a JPEG's metadata, if it was. Stage "Saving" of `progress`: a stop asked before the
/// writing begins leaves the file untouched (false, reason "cancelled"); once begun, the
/// writing runs to its end.
bool WritePanoramaFile(const PixelImage& image, const std::string& path, const PanoramaFileOptions& options,
                       std::string& reason, std::string* warning = nullptr, const std::vector<uint16_t>* deep = nullptr,
                       Progress& progress = NoProgress());

/// Writes a JPEG already encoded (a `width` x `height` panorama's EncodeJpeg bytes, or
/// JpegRowEncoder's) to `path`, with the metadata `options` ask for, as WritePanoramaFile does.
bool WritePanoramaJpegFile(const std::vector<uint8_t>& encoded, int32_t width, int32_t height, const std::string& path,
                           const PanoramaFileOptions& options, std::string& reason, std::string* warning = nullptr);

}  // namespace rr
