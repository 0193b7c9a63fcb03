/*
 * Publishes a panorama as a folder for a multi-resolution web viewer. PublishPanorama checks the
 * options, the panorama's 2:1 shape and the target folder, takes an output lock on the folder's
 * real path, then has WriteFolder fill a new staging folder; only when every file is written does
 * the staging folder take the target's place. WriteFolder writes the viewer files, makes the tile
 * level folders, samples each cube face once at the deepest level and halves it level by level
 * while writing tiles, then writes the previews, the page and last a marker listing what was
 * written. Run carries the staging path, the written names, the counts, the progress and the
 * failure reason through all of it. PublishPanoramaFile opens and checks a picture file and the
 * target before decoding, then hands over to PublishPanorama.
 */
#include "core/publish/publish.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"
#include "core/formats/output_lock.h"
#include "core/formats/picture_file.h"
#include "core/image/parallel.h"
#include "core/publish/face_sampler.h"
#include "core/publish/publish_folder.h"
#include "core/publish/reduce_picture.h"
#include "core/publish/viewer_files.h"
#include "core/publish/web_page.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

// Writes a new file `relative` inside `folder`; false with `reason` (naming the file) when it
// cannot be written whole.
bool WriteNewFile(const std::string& folder, const std::string& relative, const void* data, size_t size,
                  std::string& reason) {
    const std::string path = folder + "/" + relative;
    // O_EXCL makes a file already at the path an error instead of overwriting it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = relative + " cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is retried.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes with bytes left sets no errno, so it is reported as a full disk.
        if (n <= 0) {
            reason = relative + " cannot be written (" + std::strerror(n < 0 ? errno : ENOSPC) + ")";
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Errors of delayed writes can first appear at close, so a failing close fails the file.
    if (::close(fd) != 0) {
        reason = relative + " cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& folder, const std::string& relative, std::string& reason) {
    // An existing folder fails too (EEXIST), like an existing file in WriteNewFile.
    if (::mkdir((folder + "/" + relative).c_str(), 0777) == 0) return true;
    reason = relative + " cannot be made (" + std::strerror(errno) + ")";
    return false;
}

// Example: level 3, face Right, row 0, column 2 gives kTilesFolder + "/3/r0_2.jpg".
std::string TileName(int32_t level, CubeFace face, int32_t row, int32_t column) {
    return std::string(kTilesFolder) + "/" + std::to_string(level) + "/" + CubeFaceLetter(face) + std::to_string(row) +
           "_" + std::to_string(column) + ".jpg";
}

// The JPEG file of the w x h pixels of `picture` whose top-left corner is (x, top) counted
// from the top-left; empty when it cannot be encoded.
std::vector<uint8_t> EncodeRegion(const PixelImage& picture, int32_t x, int32_t top, int32_t w, int32_t h,
                                  int32_t quality) {
    jpeg::SourceRows rows;
    // Rows are stored bottom-up, so the region's bottom row is picture row height - top - h; for
    // height 1000, top 512, h 488 that is Row(0).
    rows.bottomRow = reinterpret_cast<const uint8_t*>(picture.Row(picture.height - top - h) + x);
    rows.stride = static_cast<ptrdiff_t>(picture.width) * 4;
    rows.bytesPerPixel = 4;
    rows.width = w;
    rows.height = h;
    return EncodeJpegRows(rows, quality);
}

// One publish in the making: the staging folder, what was written, the progress.
struct Run {
    // Held by reference: the options and progress must outlive the Run.
    const PublishOptions& options;
    Progress& progress;
    std::string folder;  // the staging folder
    std::vector<std::string> written;
    uint64_t bytes = 0;
    int64_t tiles = 0;
    // total starts at 1 so a Step before WriteFolder sets the real total still divides by a
    // non-zero value.
    double done = 0.0, total = 1.0;
    std::string reason;

    // A name joins `written` only after its file is written whole, so the marker lists whole files
    // only.
    bool Write(const std::string& relative, const void* data, size_t size) {
        if (!WriteNewFile(folder, relative, data, size, reason)) return false;
        written.push_back(relative);
        bytes += size;
        return true;
    }
    bool Write(const std::string& relative, const std::string& text) {
        return Write(relative, text.data(), text.size());
    }
    // Reports `work` more done; false when the front end asks to stop.
    bool Step(double work) {
        done += work;
        // The fraction is held at 1 even if the summed work overshoots the estimate.
        return progress.Advance(std::min(done / total, 1.0));
    }
};

// Encodes and writes every tile of one face at one level, tiles spread over threads.
bool WriteLevelTiles(Run& run, const PixelImage& face, CubeFace which, int32_t level, const TileLevels& plan) {
    const int32_t across = plan.TilesAcross(level), size = face.width, tile = plan.tileSize;
    // Workers read `failed` to stop early; the mutex keeps run.reason to the first failure's text
    // only.
    std::atomic<bool> failed{false};
    std::mutex lock;
    // Each tile has its own slot, so workers need no lock to record sizes; they are summed
    // afterwards in tile order.
    std::vector<uint64_t> sizes(static_cast<size_t>(across) * across, 0);
    ForEachRowBlock(
        0, across * across,
        [&](int32_t t0, int32_t t1) {
            // Tiles are numbered row by row: with across 3, t = 5 is row 1, column 2.
            for (int32_t t = t0; t < t1 && !failed; ++t) {
                const int32_t row = t / across, column = t % across;
                const int32_t x = column * tile, top = row * tile;
                // Edge tiles are cut short: a face of 1000 with tiles of 512 gives x = 512 and w =
                // 488 for column 1.
                const int32_t w = std::min(tile, size - x), h = std::min(tile, size - top);
                const std::vector<uint8_t> file = EncodeRegion(face, x, top, w, h, run.options.quality);
                std::string reason;
                const std::string name = TileName(level, which, row, column);
                // Every tile's size can be encoded: only the memory for it was lacking.
                if (file.empty()) reason = "not enough memory to encode " + name;
                if (file.empty() || !WriteNewFile(run.folder, name, file.data(), file.size(), reason)) {
                    std::lock_guard<std::mutex> guard(lock);
                    if (!failed.exchange(true)) run.reason = reason;
                    // This return ends only this block of tiles; the other blocks stop at their
                    // next check of `failed`.
                    return;
                }
                sizes[static_cast<size_t>(t)] = file.size();
            }
        },
        1);
    if (failed) return false;
    // Names are recorded in tile order after the whole level succeeded, whichever thread wrote
    // each tile.
    for (int32_t t = 0; t < across * across; ++t) {
        run.written.push_back(TileName(level, which, t / across, t % across));
        run.bytes += sizes[static_cast<size_t>(t)];
    }
    run.tiles += int64_t(across) * across;
    return true;
}

// `picture` made at most `width` wide: halved while it is wider and both its sides are
// even (cheap, and the same prefilter as the levels), then area-averaged the rest of the way.
// Returns `picture` itself when it is narrow enough already.
const PixelImage& AtMostWide(const PixelImage& picture, int32_t width, PixelImage& store) {
    const PixelImage* current = &picture;
    PixelImage half;
    // Halving needs even sides: 8000 x 4000 asked for 4096 halves once to 4000 x 2000 and stops
    // there.
    while (current->width > width && current->width % 2 == 0 && current->height % 2 == 0) {
        HalvePicture(*current, half);
        // The swap leaves the newest picture in `store` and reuses the older buffer; the returned
        // reference may be `store`, so the caller must keep it alive.
        std::swap(store, half);
        current = &store;
    }
    if (current->width > width) {
        // The height asked for is half the width, the 2:1 shape of a whole panorama.
        ReducePicture(*current, width, std::max(1, width / 2), half);
        std::swap(store, half);
        current = &store;
    }
    return *current;
}

std::vector<uint8_t> EncodePicture(const PixelImage& picture, int32_t quality) {
    return EncodeJpeg(picture.pixels.data(), picture.width, picture.height, 32, quality);
}

double Wrap180(double degrees) {
    // fmod keeps the sign of its input; the result lies in (-180, 180]: 350 gives -10, -180 gives
    // 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

WebPage PageFor(const PanoShowing& showing, const std::string& sourceName, const PublishOptions& options,
                const TileLevels& plan) {
    WebPage page;
    page.levels = plan;
    // A title or author given in the options replaces the panorama's own, after cleaning.
    page.title = options.title.empty() ? showing.title : CleanShowingText(options.title);
    page.author = options.author.empty() ? showing.author : CleanShowingText(options.author);
    page.pageTitle = page.title;
    if (page.pageTitle.empty()) page.pageTitle = CleanShowingText(fs::path(sourceName).stem().string());
    if (page.pageTitle.empty()) page.pageTitle = "Panorama";
    // The first view's heading is a compass heading; the panorama's middle looks towards
    // PoseHeadingDegrees (north when the panorama does not say).
    const double pose = showing.poseHeadingDegrees.value_or(0.0);
    // The yaw is taken from the panorama's middle: a heading of 30 with a pose of 350 gives
    // Wrap180(-320) = 40.
    if (showing.initialViewHeadingDegrees) page.yaw = Wrap180(*showing.initialViewHeadingDegrees - pose);
    if (showing.initialViewPitchDegrees) page.pitch = *showing.initialViewPitchDegrees;
    // The field of view is held within 1 to 179 degrees.
    if (showing.initialHorizontalFovDegrees) page.hfov = std::clamp(*showing.initialHorizontalFovDegrees, 1.0, 179.0);
    page.northOffset = showing.poseHeadingDegrees;
    return page;
}

PublishResult Refusal(PublishStatus status, const std::string& subject, const std::string& reason) {
    PublishResult r;
    r.status = status;
    r.subject = subject;
    r.reason = reason;
    return r;
}

bool OptionsValid(const PublishOptions& options, std::string& reason) {
    if (options.folder.empty()) {
        reason = "no folder named";
        return false;
    }
    if (options.tileSize < kMinTileSize || options.tileSize > kMaxTileSize) {
        reason = "tile size " + std::to_string(options.tileSize) + " is not within " + std::to_string(kMinTileSize) +
                 " to " + std::to_string(kMaxTileSize);
        return false;
    }
    if (options.quality < 50 || options.quality > 100) {
        reason = "quality " + std::to_string(options.quality) + " is not within 50 to 100";
        return false;
    }
    return true;
}

// The target's state, refused when publish may not write there.
bool TargetAccepted(const std::string& folder, std::string& real, std::string& reason) {
    const PublishTarget state = InspectPublishTarget(folder, real, reason);
    // Only a foreign folder and a path that is not a folder are refused; every other state is
    // accepted.
    return state != PublishTarget::Foreign && state != PublishTarget::NotFolder;
}

// Everything of the folder written into run.folder; false with run.reason on failure, true
// with nothing more done when cancelled (`cancelled` set).
bool WriteFolder(Run& run, const PixelImage& panorama, const WebPage& page, const TileLevels& plan, bool& cancelled) {
    cancelled = false;
    size_t count = 0;
    const ViewerFile* files = ViewerFiles(count);
    // On failure MakeFolder has already put the reason into run.reason.
    if (!MakeFolder(run.folder, kViewerFolder, run.reason) || !MakeFolder(run.folder, kTilesFolder, run.reason))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!run.Write(files[i].path, files[i].data, files[i].size)) return false;
    for (int32_t level = 1; level <= plan.levels; ++level)
        if (!MakeFolder(run.folder, std::string(kTilesFolder) + "/" + std::to_string(level), run.reason)) return false;

    // The work in pixels: sampling the deepest faces, and encoding every level.
    const double deepest = double(plan.cubeSize) * plan.cubeSize;
    double levels = 0.0;
    for (int32_t level = 1; level <= plan.levels; ++level)
        levels += double(plan.FaceSize(level)) * plan.FaceSize(level);
    // The previews count half the pixels of the local picture's size.
    const double previews = double(std::min(panorama.width, kLocalPanoramaWidth)) * panorama.height / 2.0;
    run.total = kCubeFaceCount * (deepest + levels) + previews;

    // One face at a time, level after level from the deepest: the face's storage serves every
    // face in turn.
    PixelImage current, above;
    for (int32_t f = 0; f < kCubeFaceCount; ++f) {
        const CubeFace face = static_cast<CubeFace>(f);
        SampleFace(panorama, face, plan.cubeSize, current);
        // `return cancelled = true` sets the flag and returns true, so the caller must look at
        // `cancelled` before the result.
        if (!run.Step(deepest)) return cancelled = true;
        for (int32_t level = plan.levels; level >= 1; --level) {
            // The deepest level uses the sampled face as it is; cubeSize is a multiple of
            // 2^(levels - 1), so each halving is exact: 2560 over 4 levels gives 2560, 1280, 640,
            // 320.
            if (level < plan.levels) {
                HalvePicture(current, above);
                // The swap reuses the two buffers for every level and every face.
                std::swap(current, above);
            }
            if (!WriteLevelTiles(run, current, face, level, plan)) return false;
            if (!run.Step(double(current.width) * current.width)) return cancelled = true;
        }
    }

    PixelImage localStore, previewStore;
    // The preview is reduced from the local picture, not from the full panorama.
    const PixelImage& localPicture = AtMostWide(panorama, kLocalPanoramaWidth, localStore);
    const std::vector<uint8_t> local = EncodePicture(localPicture, run.options.quality);
    const std::vector<uint8_t> preview =
        EncodePicture(AtMostWide(localPicture, kPreviewWidth, previewStore), run.options.quality);
    if (preview.empty() || local.empty()) {
        run.reason = "not enough memory to encode the previews";  // both are of sizes that can be
        return false;
    }
    if (!run.Write(kPreviewFile, preview.data(), preview.size()) ||
        !run.Write(kLocalPanoramaFile, LocalPanoramaScript(local.data(), local.size())) ||
        !run.Write("index.html", WebPageHtml(page)))
        return false;
    if (!run.Step(previews)) return cancelled = true;
    // The marker's list is taken before the marker itself is written, so it names every other file
    // of the folder.
    const std::string marker = PublishMarkerText(run.written);
    if (!run.Write(kPublishMarkerName, marker)) return false;
    return true;
}

}  // namespace

bool PanoramaPublishable(int32_t width, int32_t height, std::string& reason) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // 2:1 within one pixel: 4001 x 2000 passes, 4002 x 2000 does not; 64-bit arithmetic keeps 2 x
    // height from overflowing.
    if (width <= 0 || height <= 0 || std::abs(int64_t(width) - 2 * int64_t(height)) > 1) {
        reason = "is " + size + ", not a 360 x 180 degree panorama (2:1)";
        return false;
    }
    if (width < kMinPublishWidth) {
        reason = "is " + size + ", too small to publish (at least " + std::to_string(kMinPublishWidth) + " x " +
                 std::to_string(kMinPublishWidth / 2) + ")";
        return false;
    }
    return true;
}

PublishResult PublishPanorama(const PixelImage& panorama, const PanoShowing& showing, const std::string& sourceName,
                              const PublishOptions& options, Progress& progress) {
    progress.Stage("Publishing");
    std::string reason;
    if (!OptionsValid(options, reason)) return Refusal(PublishStatus::BadOptions, options.folder, reason);
    const std::string subject = sourceName.empty() ? std::string("the panorama") : sourceName;
    // Negative sides count as 0, so the product cannot wrap, and a buffer smaller than width x
    // height is refused.
    if (panorama.pixels.size() < size_t(std::max(panorama.width, 0)) * size_t(std::max(panorama.height, 0)))
        return Refusal(PublishStatus::BadPanorama, subject, "holds no picture");
    if (!PanoramaPublishable(panorama.width, panorama.height, reason))
        return Refusal(PublishStatus::BadPanorama, subject, reason);

    std::string real;
    if (!TargetAccepted(options.folder, real, reason))
        return Refusal(PublishStatus::FolderRefused, options.folder, reason);
    OutputLock lock;
    // The lock is on the real path, so two runs naming the same folder by different paths still
    // exclude each other.
    if (!lock.Take(real))
        return Refusal(PublishStatus::FolderRefused, options.folder, "is being published by another run");

    const TileLevels plan = PlanTileLevels(panorama.width, options.tileSize);
    // Aggregate order: options, progress, folder, written, bytes, tiles, done, total, reason.
    Run run{options, progress, {}, {}, 0, 0, 0.0, 1.0, {}};
    try {
        StagingFolder staging;
        if (!staging.Create(real, reason)) return Refusal(PublishStatus::Failed, options.folder, reason);
        run.folder = staging.Path();
        bool cancelled = false;
        const bool written = WriteFolder(run, panorama, PageFor(showing, sourceName, options, plan), plan, cancelled);
        // Cancelled is checked first, since WriteFolder returns true when cancelled.
        if (cancelled) return Refusal(PublishStatus::Cancelled, options.folder, "cancelled");
        if (!written) return Refusal(PublishStatus::Failed, options.folder, run.reason);
        // The target is replaced only after every file, the marker included, was written.
        if (!staging.TakePlaceOf(real, reason)) return Refusal(PublishStatus::Failed, options.folder, reason);
    } catch (const std::bad_alloc&) {
        // A failed allocation anywhere in staging, sampling, encoding or writing ends the publish
        // as Failed.
        return Refusal(PublishStatus::Failed, options.folder, kNotEnoughMemory);
    }
    PublishResult result;
    result.status = PublishStatus::Published;
    result.subject = options.folder;
    result.folder = real;
    result.levels = plan;
    result.tiles = run.tiles;
    result.bytes = run.bytes;
    return result;
}

PublishResult PublishPanoramaFile(const std::string& file, const PublishOptions& options, Progress& progress) {
    std::string reason, real;
    if (!OptionsValid(options, reason)) return Refusal(PublishStatus::BadOptions, options.folder, reason);
    PictureFile picture;
    if (!OpenPictureFile(file, picture, reason)) return Refusal(PublishStatus::BadPanorama, file, reason);
    if (!PanoramaPublishable(picture.width, picture.height, reason))
        return Refusal(PublishStatus::BadPanorama, picture.real, reason);
    // A folder that will be refused is told before the long decode.
    if (!TargetAccepted(options.folder, real, reason))
        return Refusal(PublishStatus::FolderRefused, options.folder, reason);
    const PanoShowing showing =
        picture.tif ? PanoShowing{} : ReadPanoShowing(picture.bytes.data(), picture.bytes.size());
    DecodedPicture decoded;
    try {
        if (!DecodePictureFile(picture, decoded, reason))
            return Refusal(PublishStatus::BadPanorama, picture.real, reason);
    } catch (const std::bad_alloc&) {
        // A failed allocation while decoding is reported against the picture, not the folder.
        return Refusal(PublishStatus::BadPanorama, picture.real, "too large for the memory");
    }
    return PublishPanorama(decoded.image, showing, picture.real, options, progress);
}

}  // namespace rr
