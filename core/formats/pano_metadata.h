#pragma once
// The metadata of a saved panorama: the photo-sphere description (GPano XMP) that makes photo
// services and viewers show the picture as a 360 photo, and the camera's EXIF carried over from
// the set's first shot. Both are APP1 segments put between the encoder's JFIF APP0 segment and
// its comment; the encoder's own bytes stay exactly as they are. The metadata library (Exiv2)
// is used only inside pano_metadata.cpp, and none of its exceptions leave it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/pixel_image.h"

namespace rr {

/// The name and version written as the stitching software (the version the About box shows).
inline constexpr const char kStitchingSoftware[] = "Reriradi 4.00";

/// What the photo-sphere description says about a full 360 x 180 degree panorama.
struct PanoDescription {
    int32_t width = 0;  ///< the panorama, which is the full sphere, in pixels
    int32_t height = 0;
    int32_t sourcePhotos = 3;
    std::string software = kStitchingSoftware;
    /// Compass headings, written only when known (the shots carry no reliable one).
    std::optional<double> poseHeadingDegrees;
    std::optional<double> initialViewHeadingDegrees;
};

/// The segments to insert into a JPEG file, and why the camera's metadata is missing from them.
struct PanoMetadata {
    std::vector<uint8_t> segments;  ///< APP1 EXIF (when carried) then APP1 XMP, complete with markers
    std::string warning;            ///< not empty when `firstShot` was given but its EXIF was not carried
};

/// The metadata of a panorama described by `pano`. `firstShot`, when not empty, is the path of
/// the set's first picture: when it is a JPEG with a readable EXIF block, its camera data
/// (make, model, lens, dates, exposure, GPS, ...) is carried over with the orientation set to 1,
/// the pixel dimensions set to the panorama's and the thumbnail and maker notes dropped.
/// A TIFF shot, a shot without EXIF or with an unreadable one gives the XMP alone and a
/// `warning`. Safe to call from several threads at once.
PanoMetadata BuildPanoMetadata(const PanoDescription& pano, const std::string& firstShot);

/// Where metadata segments go in a file the encoder wrote: just after SOI and the JFIF APP0
/// segment. 0 when `jpeg` does not begin that way.
size_t MetadataInsertOffset(const uint8_t* jpeg, size_t size);

/// Writes `jpeg` (a file the encoder wrote) with `segments` inserted at MetadataInsertOffset,
/// through a temporary file renamed over `fileName`. False, with the reason in `error`, when
/// nothing was written.
bool WriteJpegWithMetadata(const std::string& fileName, const std::vector<uint8_t>& jpeg,
                           const std::vector<uint8_t>& segments, std::string* error = nullptr);

/// SaveJpeg with the panorama's metadata (see BuildPanoMetadata; `firstShot` may be empty).
/// `warning` receives BuildPanoMetadata's warning; the file is written either way.
bool SavePanoramaJpeg(const PixelImage& image, const std::string& fileName, int32_t quality,
                      const std::string& firstShot, std::string* warning, std::string* error = nullptr);

}  // namespace rr
