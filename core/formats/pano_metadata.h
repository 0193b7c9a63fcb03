#pragma once
// The metadata of a saved panorama: the photo-sphere description (GPano XMP) that makes photo
// services and viewers show the picture as a 360 photo, and the camera's EXIF carried over from
// the set's first shot. Both are APP1 segments put between the encoder's JFIF APP0 segment and
// its comment; the encoder's own bytes stay exactly as they are. Read back from any panorama
// JPEG: how it asks to be shown (initial view, title, author), for publishing it. The metadata
// library (Exiv2) is used only inside pano_metadata.cpp, and none of its exceptions leave it.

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
    std::vector<uint8_t> segments;  ///< APP1 EXIF (when carried), APP1 XMP, APP2 ICC (when carried), with markers
    std::string warning;            ///< not empty when `firstShot` was given but its EXIF was not carried
};

/// True when `size` bytes hold a sound ICC colour profile: its declared length, its "acsp"
/// signature and a tag table whose every element lies inside it.
bool IsSoundIccProfile(const uint8_t* profile, size_t size);

/// The ICC colour profile a JPEG file held in memory carries in its APP2 "ICC_PROFILE" chunks
/// (before the scan, put together by number); empty when it has none or when the chunks or the
/// profile are not sound.
std::vector<uint8_t> ShotIccProfile(const uint8_t* jpeg, size_t size);

/// The metadata of a panorama described by `pano`. `firstShot`, when not empty, is the path of
/// the set's first picture: when it is a JPEG with a readable EXIF block, its camera data
/// (make, model, lens, dates, exposure, GPS, ...) is carried over with the orientation set to 1,
/// the pixel dimensions set to the panorama's and the thumbnail and maker notes dropped.
/// A TIFF shot, a shot without EXIF or with an unreadable one gives the XMP alone and a
/// `warning`. The shot's colour profile (its APP2 segments) follows as APP2 segments when it is
/// sound; an EXIF-held profile is never copied. Safe to call from several threads at once.
PanoMetadata BuildPanoMetadata(const PanoDescription& pano, const std::string& firstShot);

/// Where metadata segments go in a file the encoder wrote: just after SOI and the JFIF APP0
/// segment. 0 when `jpeg` does not begin that way.
size_t MetadataInsertOffset(const uint8_t* jpeg, size_t size);

/// Writes `jpeg` (a file the encoder wrote) with `segments` inserted at MetadataInsertOffset,
/// through a temporary file renamed over `fileName`. False, with the reason in `error`, when
/// nothing was written.
bool WriteJpegWithMetadata(const std::string& fileName, const std::vector<uint8_t>& jpeg,
                           const std::vector<uint8_t>& segments, std::string* error = nullptr);

/// How a panorama's own metadata asks to be shown; every part is optional.
struct PanoShowing {
    /// GPano InitialViewHeadingDegrees: the compass heading of the first view.
    std::optional<double> initialViewHeadingDegrees;
    /// GPano InitialViewPitchDegrees: up positive, -90..90.
    std::optional<double> initialViewPitchDegrees;
    /// GPano InitialHorizontalFOVDegrees: the first view's field of view across its width.
    std::optional<double> initialHorizontalFovDegrees;
    /// GPano PoseHeadingDegrees: the compass heading of the panorama's middle column.
    std::optional<double> poseHeadingDegrees;
    /// XMP dc:title, else EXIF XPTitle, else an EXIF ImageDescription that is not a camera's
    /// placeholder in capitals ("OLYMPUS DIGITAL CAMERA"). Valid UTF-8 without control
    /// characters, spaces collapsed, at most kMaxShowingText code points.
    std::string title;
    /// XMP dc:creator (the first), else EXIF Artist, else EXIF XPAuthor; cleaned as the title.
    std::string author;
};

/// Longest title or author kept, in code points (longer ones are cut).
inline constexpr size_t kMaxShowingText = 200;

/// Reads the photo-sphere description and the title and author from the metadata segments of
/// a JPEG file held in memory (`size` bytes): the APP1 EXIF and XMP segments before the scan.
/// Damaged, missing or out-of-range values are left out (a value that is not a finite number,
/// a pitch outside -90..90, a field of view outside 0..360 exclusive); headings are brought
/// into 0..360. Never fails: a file without metadata gives an empty description. Safe to call
/// from several threads at once.
PanoShowing ReadPanoShowing(const uint8_t* jpeg, size_t size);

/// Text as it may be shown: invalid UTF-8 bytes read as Latin-1, control characters and runs
/// of white space made single spaces, trimmed, cut to `maxCodePoints`.
std::string CleanShowingText(const std::string& text, size_t maxCodePoints = kMaxShowingText);

/// The camera and lens a shot's EXIF names, for looking the lens up in a lens database.
/// Texts are cleaned as CleanShowingText does; numbers are 0 where missing or not positive.
struct ShotLens {
    std::string cameraMaker;  ///< Exif.Image.Make
    std::string cameraModel;  ///< Exif.Image.Model
    std::string lensMaker;    ///< Exif.Photo.LensMake
    std::string lensModel;    ///< Exif.Photo.LensModel
    double focalMm = 0.0;     ///< Exif.Photo.FocalLength
    double focal35Mm = 0.0;   ///< Exif.Photo.FocalLengthIn35mmFilm
};

/// Reads the camera and lens of the JPEG file held in memory (`size` bytes) from its EXIF
/// block. Never fails: a file without EXIF, a damaged block or a TIFF gives empty values.
/// Safe to call from several threads at once.
ShotLens ReadShotLens(const uint8_t* jpeg, size_t size);

/// SaveJpeg with the panorama's metadata (see BuildPanoMetadata; `firstShot` may be empty).
/// `warning` receives BuildPanoMetadata's warning; the file is written either way.
bool SavePanoramaJpeg(const PixelImage& image, const std::string& fileName, int32_t quality,
                      const std::string& firstShot, std::string* warning, std::string* error = nullptr);

/// The same for a JPEG file already encoded (EncodeJpeg's bytes of a `width` x `height` picture).
bool SavePanoramaJpegFile(const std::vector<uint8_t>& file, int32_t width, int32_t height, const std::string& fileName,
                          const std::string& firstShot, std::string* warning, std::string* error);

}  // namespace rr
