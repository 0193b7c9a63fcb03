#include "cli/compile_set.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "cli/cli_common.h"
#include "core/engine/engine.h"
#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/read_set.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/output_lock.h"
#include "core/render/render.h"

namespace fs = std::filesystem;

namespace rr::cli {

static CompileOutcome CompileSetToFileUnguarded(CompileJob& job) {
    CompileOutcome out;
    // One writer per output name: a second run making the same file at the same time fails
    // this set instead of both reporting success.
    OutputLock lock;
    if (!lock.Take(job.output)) {
        out.subject = job.output;
        out.reason = "is being written by another run at the same time";
        return out;
    }
    auto engine = std::make_unique<Engine>();  // the working images are large: keep them off the stack
    engine->settings = &job.settings;
    // Without a tools panel the seam width in use is the seam list entry the settings pick.
    engine->seamWidth = SeamWidthOfIndex(job.settings.live.seamIndex);

    std::string dumpError, dumpFile;
    auto dump = [&](const PixelImage& image, const std::string& name) {
        if (job.dumpDir.empty() || !dumpError.empty()) return;
        const std::string path = (fs::path(job.dumpDir) / name).string();
        std::string error;
        if (WriteBmp(image, path, &error) != 1) {
            dumpFile = path;
            dumpError = error.empty() ? "cannot be written" : error;
        }
    };

    // Progress: six transforms (three loadings, three projections), each reporting its rows.
    auto report = [&](double value) {
        if (job.progress) job.progress(value);
    };
    // The engine reports the fraction of rows done of each transform, and its end.
    int transforms = 0;
    engine->hooks.progress = [&](double fractionDone) {
        report(0.05 + 0.15 * (std::min(transforms, 6) + std::min(1.0, fractionDone)));
    };
    engine->hooks.progressEnded = [&] {
        ++transforms;
        report(0.05 + 0.15 * std::min(transforms, 6));
    };

    OpenSetCalls calls;
    calls.squareCut = [&](int32_t slot, const PixelImage& square) {
        dump(square, "square" + std::to_string(slot) + ".bmp");
    };
    calls.slotLoaded = [&](int32_t slot, const PixelImage& master) {
        dump(master, "loaded" + std::to_string(slot) + ".bmp");
    };
    calls.beforeStitching = [&] { dump(engine->panorama, "assembled.bmp"); };
    if (job.autoAlign && job.settings.live.autoMode == 1) {
        calls.stitch = [&] {
            out.align = AutoAlign(*engine);
            out.aligned = true;
        };
    }
    if (!job.dumpDir.empty()) {
        std::error_code ec;
        fs::create_directories(job.dumpDir, ec);
    }
    report(0.0);
    std::array<DecodedPicture, 3> pictures;
    if (job.render == RenderKind::Fine) calls.keepPictures = &pictures;
    const OpenSetResult opened = OpenFisheyeSet(*engine, job.settings, job.pictures, calls);
    if (!opened.opened) {
        out.subject = opened.file.empty() ? job.pictures[0] : opened.file;
        out.reason = opened.reason.empty() ? "the set could not be opened" : opened.reason;
        return out;
    }
    // Without the automatic compile the set stays unstitched; the alignment then stitches it.
    if (job.autoAlign && !out.aligned) {
        out.align = AutoAlign(*engine);
        out.aligned = true;
    }
    if (!dumpError.empty()) {
        out.subject = dumpFile;
        out.reason = dumpError;
        return out;
    }
    report(0.9);
    const PixelImage* panorama = &engine->panorama;
    RenderResult fine;
    if (job.render == RenderKind::Fine) {
        RenderSource src;
        src.frame.N = opened.N;
        src.frame.fisheyeMode = job.settings.live.fisheyeMode;
        src.frame.shiftX = opened.window.shiftX;
        src.frame.shiftY = opened.window.shiftY;
        src.frame.storedWidth = pictures[0].image.width;
        src.frame.storedHeight = pictures[0].image.height;
        for (int k = 0; k < 3; ++k) src.pictures[size_t(k)] = &pictures[size_t(k)].image;
        RenderValues values = RenderValuesOf(*engine);
        values.mask = nullptr;  // nothing is painted on the command line
        // The engine's pictures are spent: their memory goes to the render.
        engine.reset();
        RenderOptions options;
        options.width = job.width == kNativeWidth ? NativeWidth(src, values) : job.width;
        fine = RenderPanorama(src, values, options);
        if (!fine.ok) {
            out.subject = job.pictures[0];
            out.reason = fine.reason;
            return out;
        }
        panorama = &fine.image;
    }
    report(0.95);
    // The EXIF comes from picture 1 as named on disk.
    if (!WritePicture(*panorama, job.output, job.settings.live, out.reason, job.metadata ? &job.pictures[0] : nullptr,
                      &out.warning)) {
        out.subject = job.output;
        return out;
    }
    report(1.0);
    out.ok = true;
    return out;
}

std::string AlignReport(const AlignResult& r) {
    char line[256];
    std::string text = "  start:   " + FormatAlignValues(r.start) + "\n";
    text += "  found:   " + FormatAlignValues(r.found) + "\n";
    text += "  applied: " + FormatAlignValues(r.chosen) + "\n";
    std::snprintf(line, sizeof line, "  overlap mismatch %.3f %% -> %.3f %%%s; level difference %.2f -> %.2f%s\n",
                  r.mismatchBefore, r.mismatchAfter, r.geometryImproved ? "" : " (no drop: positions kept)",
                  r.levelBefore, r.levelAfter, r.brightnessImproved ? "" : " (no drop: brightness kept)");
    text += line;
    if (!r.Improved()) text += "  the overlaps did not match better: the start values stay\n";
    return text;
}

static CompileOutcome Failed(const CompileJob& job, const std::string& reason) {
    CompileOutcome out;
    out.subject = job.pictures[0];
    out.reason = reason;
    return out;
}

// A set too large for the memory of this machine fails by itself, named, instead of ending
// the whole run (and, in a batch, the other sets with it).
CompileOutcome CompileSetToFile(CompileJob& job) {
    try {
        return CompileSetToFileUnguarded(job);
    } catch (const std::bad_alloc&) {
        return Failed(job, kSetTooLargeForMemory);
    } catch (const std::length_error&) {  // a block larger than any allocation can be
        return Failed(job, kSetTooLargeForMemory);
    } catch (const std::exception& e) {  // never expected: still this set alone fails
        return Failed(job, std::string("cannot be compiled (") + e.what() + ")");
    }
}

}  // namespace rr::cli
