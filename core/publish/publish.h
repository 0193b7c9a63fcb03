#pragma once
// Publishing a panorama for the web: a folder that shows it in any browser from a static web
// server (and, reduced, from the disk) without any network access. It holds index.html, the
// web viewer's files with its licence, a small preview, the reduced panorama for the disk
// (local.js), the marker file, and multi-resolution tiles of the six cube faces
// (tiles/LEVEL/FACE ROW_COLUMN.jpg, JPEG through the program's own encoder). See
// cube_faces.h for the levels, face_sampler.h for the sampling, publish_folder.h for how an
// older folder is replaced.

#include <cstdint>
#include <functional>
#include <string>

#include "core/formats/pano_metadata.h"
#include "core/image/pixel_image.h"
#include "core/image/progress.h"
#include "core/publish/cube_faces.h"

namespace rr {

/// Smallest panorama published (a 2:1 picture at least this wide).
inline constexpr int32_t kMinPublishWidth = 512;
/// Tile sides allowed, and the usual one.
inline constexpr int32_t kMinTileSize = 128;
inline constexpr int32_t kMaxTileSize = 2048;
inline constexpr int32_t kDefaultTileSize = 512;
/// JPEG quality of the tiles and previews (50 .. 100), and the usual one.
inline constexpr int32_t kDefaultTileQuality = 85;
/// The widest preview (preview.jpg) and the widest panorama carried for the disk (local.js):
/// the panorama halved while it is wider (area-averaged the rest of the way when a side is
/// odd); a narrower panorama is taken as it is.
inline constexpr int32_t kPreviewWidth = 1024;
inline constexpr int32_t kLocalPanoramaWidth = 4096;

struct PublishOptions {
    std::string folder;  ///< the folder to make or replace
    std::string title;   ///< replaces the panorama's own title when not empty
    std::string author;  ///< replaces the panorama's own author when not empty
    int32_t tileSize = kDefaultTileSize;
    int32_t quality = kDefaultTileQuality;
};

enum class PublishStatus {
    Published,
    BadPanorama,    ///< not readable, not 2:1, too small: nothing was made
    BadOptions,     ///< a tile size or quality out of range: nothing was made
    FolderRefused,  ///< the folder is not one publish may replace: nothing was touched
    Failed,         ///< writing failed: the folder is as it was
    Cancelled,      ///< stopped on request: the folder is as it was
};

struct PublishResult {
    PublishStatus status = PublishStatus::Failed;
    std::string subject;  ///< the file or folder the reason is about
    std::string reason;   ///< why it was not published (empty when published)
    std::string folder;   ///< the folder written (a symbolic link's target for a link)
    TileLevels levels;
    int64_t tiles = 0;
    uint64_t bytes = 0;  ///< all files written
    bool Ok() const { return status == PublishStatus::Published; }
};

/// Whether a picture of `width` x `height` is a panorama publish takes: a full sphere (2:1,
/// within a pixel) at least kMinPublishWidth wide. False with `reason` otherwise.
bool PanoramaPublishable(int32_t width, int32_t height, std::string& reason);

/// Publishes `panorama` (a 2:1 equirectangular picture, rows bottom-up) into
/// `options.folder`. `showing` is what its metadata says about showing it (title, author,
/// first view: GPano InitialView*, with PoseHeadingDegrees for the compass); `sourceName`
/// (may be empty) names it in the page's title when there is no title. The folder is built
/// beside the target and takes its place only when complete (publish_folder.h); on any
/// failure or cancel the target stays as it was. Rows and tiles are spread over threads; the
/// files are the same bytes as with one thread. `progress` (stage "Publishing") hears the
/// fraction done between pieces of work (a face, a level of a face) on the calling thread; a
/// stop answer ends the publish with Cancelled and no trace.
PublishResult PublishPanorama(const PixelImage& panorama, const PanoShowing& showing, const std::string& sourceName,
                              const PublishOptions& options, Progress& progress = NoProgress());

/// The same for a panorama file (JPEG, or TIFF as the pictures of a set): its size is checked
/// before it is decoded, its metadata read from a JPEG.
PublishResult PublishPanoramaFile(const std::string& file, const PublishOptions& options,
                                  Progress& progress = NoProgress());

}  // namespace rr
