#include "cli/compile_set.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "cli/cli_common.h"
#include "core/align/lens_database.h"
#include "core/align/rig.h"
#include "core/engine/engine.h"
#include "core/engine/seams.h"
#include "core/engine/set_plan.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/read_set.h"
#include "core/fisheye/set_naming.h"
#include "core/formats/bmp_writer.h"
#include "core/formats/file_io.h"
#include "core/formats/output_lock.h"
#include "core/render/render.h"
#include "core/render/render_file.h"

namespace fs = std::filesystem;

namespace rr::cli {

namespace {

// The engine's stages while a set opens: three loadings, then the stitching (its three
// projections in one pass, counted as three), each loading a step of 0.075 from 0.05 on.
class OpeningProgress : public Progress {
public:
    explicit OpeningProgress(Progress& outer) : outer_(outer) {}
    void Stage(std::string_view) override { ++stages_; }
    bool Advance(double f) override {
        const int done = std::clamp(stages_ - 1, 0, 3);
        const double span = done == 3 ? 3.0 : 1.0;
        return outer_.Advance(0.05 + 0.075 * (done + span * std::clamp(f, 0.0, 1.0)));
    }
    bool StopRequested() const override { return outer_.StopRequested(); }

private:
    Progress& outer_;
    int stages_ = 0;
};

CompileOutcome Cancelled() {
    CompileOutcome out;
    out.cancelled = true;
    out.reason = "cancelled";
    return out;
}

// The alignment of a read set; the values it finds (when they match better) go into the
// job's settings. Without camera values of the user's, the lens picture 1 names starts it
// where the lens database knows that lens (`lens` receives its name).
// A cancelled search changes nothing.
AlignOutcome AlignSet(CompileJob& job, const std::array<DecodedPicture, 3>& pictures, const SquareFrame& frame,
                      Progress& progress, std::string& lens) {
    AlignInput in;
    for (int k = 0; k < 3; ++k) in.pictures[size_t(k)] = &pictures[size_t(k)].image;
    in.frame = frame;
    in.settings = job.settings;
    const PixelImage& first = pictures[0].image;
    const LensStart start = StartFromLensDatabase(job.pictures[0], first.width, first.height, frame.N, in.settings);
    lens = start.used ? start.name : std::string();
    AlignOutcome o = FindCameraAlignment(in, progress);
    if (o.cancelled) return o;
    job.settings.camera = o.found.camera;
    job.settings.live.distanceHorz = o.found.live.distanceHorz;
    job.settings.live.distanceVert = o.found.live.distanceVert;
    return o;
}

// The fine render of `values` from the pictures, written to the job's output.
bool RenderAndWrite(CompileJob& job, const std::array<DecodedPicture, 3>& pictures, const SquareFrame& frame,
                    const RenderValues& values, CompileOutcome& out, Progress& progress) {
    RenderFileRequest request;
    request.source.frame = frame;
    for (int k = 0; k < 3; ++k) request.source.pictures[size_t(k)] = &pictures[size_t(k)].image;
    request.values = values;
    request.width = job.width;
    request.path = job.output;
    request.file.jpegQuality = 60 + 5 * job.settings.live.jpegQuality;
    // The EXIF comes from picture 1 as named on disk.
    if (job.metadata) request.file.metadataShot = &job.pictures[0];
    ProgressPart part(progress, 0.55, 0.95);
    const RenderFileOutcome written = RenderPanoramaToFile(request, part);
    out.warning = written.warning;
    if (written.cancelled) {
        out.cancelled = true;
        out.reason = "cancelled";
        return false;
    }
    if (!written.ok) {
        out.subject = written.writeFailed ? job.output : job.pictures[0];
        out.reason = written.reason;
        return false;
    }
    return true;
}

// The levelling from the scene: a small fine render of the values as they stand, its edges,
// and the camera turned so that they stand upright (each shot placed by the camera model).
LevelOutcome LevelSet(CompileJob& job, const std::array<DecodedPicture, 3>& pictures, const SquareFrame& frame,
                      Progress& progress, bool& cancelled) {
    const SetPlan plan = PlanCompiledSet(job.settings, frame.N);
    RenderSource src;
    src.frame = frame;
    for (int k = 0; k < 3; ++k) src.pictures[size_t(k)] = &pictures[size_t(k)].image;
    RenderOptions options;
    options.width = std::min(2 * frame.N, 2048) / 2 * 2;
    const RenderResult small = RenderPanorama(src, RenderValuesOf(plan, frame.N), options, progress);
    LevelOutcome level;
    cancelled = small.cancelled;
    if (!small.ok) {
        level.reason = small.reason;
        return level;
    }
    level = FindLevel(small.image);
    if (level.found) {
        CameraValues placed = job.settings.camera;
        if (!placed.shotsGiven) {
            float h, v;
            align::RigToSettings(align::RigFromSettings(job.settings, frame.N), placed, h, v);
        }
        job.settings.camera = LevelledCamera(placed, level.turnX, level.turnZ);
    }
    return level;
}

// The fine render straight from the pictures and the plan of the compile: no engine passes.
// False when the compile needs the engine (`needsEngine`) or failed (`out` says why).
bool CompilePlanned(CompileJob& job, CompileOutcome& out, bool& needsEngine, Progress& progress) {
    needsEngine = false;
    std::array<DecodedPicture, 3> pictures;
    if (!ReadPictureSet(job.pictures, pictures, out.subject, out.reason)) return false;
    if (progress.StopRequested()) {
        out = Cancelled();
        return false;
    }
    const OpenSetResult chosen = ChooseSetWindow(job.settings, pictures, job.pictures);
    if (!chosen.opened) {
        out.subject = chosen.file;
        out.reason = chosen.reason;
        return false;
    }
    if (!progress.Advance(0.1)) {
        out = Cancelled();
        return false;
    }
    const SquareFrame frame = FrameOf(chosen, job.settings, pictures[0].image);
    if (job.autoAlign) {
        ProgressPart part(progress, 0.1, 0.5);
        out.align = AlignSet(job, pictures, frame, part, out.lensFromDatabase);
        out.aligned = true;
        if (out.align.cancelled) {
            out = Cancelled();
            return false;
        }
    }
    if (job.levelScene) {
        ProgressPart part(progress, 0.5, 0.55);
        bool cancelled = false;
        out.level = LevelSet(job, pictures, frame, part, cancelled);
        out.levelled = true;
        if (cancelled) {
            out = Cancelled();
            return false;
        }
    }
    const SetPlan plan = PlanCompiledSet(job.settings, chosen.N);
    if (!plan.complete) {
        needsEngine = true;
        return false;
    }
    if (!RenderAndWrite(job, pictures, frame, RenderValuesOf(plan, chosen.N), out, progress)) return false;
    progress.Advance(1.0);
    out.ok = true;
    return true;
}

CompileOutcome CompileWithEngine(CompileJob& job, Progress& progress) {
    CompileOutcome out;
    auto engine = std::make_unique<Engine>();  // the working images are large: keep them off the stack
    engine->settings = &job.settings;
    // Without a tools panel the seam width in use is the seam list entry the settings pick.
    engine->seamIndex = job.settings.live.seamIndex;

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

    OpenSetCalls calls;
    calls.squareCut = [&](int32_t slot, const PixelImage& square) {
        dump(square, "square" + std::to_string(slot) + ".bmp");
    };
    calls.slotLoaded = [&](int32_t slot, const PixelImage& master) {
        dump(master, "loaded" + std::to_string(slot) + ".bmp");
    };
    calls.beforeStitching = [&] { dump(engine->panorama, "assembled.bmp"); };
    std::array<DecodedPicture, 3> pictures;
    const bool keep = job.render == RenderKind::Fine || job.autoAlign || job.levelScene;
    if (keep) calls.keepPictures = &pictures;
    // The alignment needs the set's window first: the stitching waits for it.
    if (job.autoAlign || job.levelScene) calls.stitch = [] {};
    if (!job.dumpDir.empty()) {
        std::error_code ec;
        fs::create_directories(job.dumpDir, ec);
    }
    if (!progress.Advance(0.0)) return Cancelled();
    OpeningProgress opening(progress);
    const OpenSetResult opened = OpenFisheyeSet(*engine, job.settings, job.pictures, calls, opening);
    if (opened.cancelled) return Cancelled();
    if (!opened.opened) {
        out.subject = opened.file.empty() ? job.pictures[0] : opened.file;
        out.reason = opened.reason.empty() ? "the set could not be opened" : opened.reason;
        return out;
    }
    const SquareFrame frame = keep ? FrameOf(opened, job.settings, pictures[0].image) : SquareFrame{};
    if (job.autoAlign) {
        ProgressPart part(progress, 0.5, 0.6);
        out.align = AlignSet(job, pictures, frame, part, out.lensFromDatabase);
        out.aligned = true;
        if (out.align.cancelled) return Cancelled();
    }
    if (job.levelScene) {
        ProgressPart part(progress, 0.6, 0.65);
        bool cancelled = false;
        out.level = LevelSet(job, pictures, frame, part, cancelled);
        out.levelled = true;
        if (cancelled) return Cancelled();
    }
    // The stitching waited for the values: it runs now.
    if (job.autoAlign || job.levelScene) {
        ProgressPart part(progress, 0.65, 0.7);
        if (!ReopenDecodedSet(*engine, job.settings, pictures, frame, {}, part)) return Cancelled();
    }
    if (!dumpError.empty()) {
        out.subject = dumpFile;
        out.reason = dumpError;
        return out;
    }
    if (job.render == RenderKind::Fine) {
        RenderValues values = RenderValuesOf(*engine);
        values.mask = nullptr;  // nothing is painted on the command line
        // The engine's pictures are spent: their memory goes to the render.
        engine.reset();
        if (!RenderAndWrite(job, pictures, frame, values, out, progress)) return out;
    } else {
        if (!progress.Advance(0.95)) return Cancelled();
        // The EXIF comes from picture 1 as named on disk.
        if (!WritePicture(engine->panorama, job.output, job.settings.live, out.reason,
                          job.metadata ? &job.pictures[0] : nullptr, &out.warning, nullptr, progress)) {
            if (progress.StopRequested()) return Cancelled();
            out.subject = job.output;
            return out;
        }
    }
    progress.Advance(1.0);
    out.ok = true;
    return out;
}

CompileOutcome CompileSetToFileUnguarded(CompileJob& job, Progress& progress) {
    CompileOutcome out;
    // One writer per output name: a second run making the same file at the same time fails
    // this set instead of both reporting success.
    OutputLock lock;
    if (!lock.Take(job.output)) {
        out.subject = job.output;
        out.reason = "is being written by another run at the same time";
        return out;
    }
    // The output is a regular file or a new one, and never one of the pictures it is made from
    // (by any name: a link, another spelling, a picture found without regard to case).
    std::vector<std::string> inputs;
    for (const std::string& picture : job.pictures) {
        std::string real;
        if (ResolveOnDisk(picture, real)) inputs.push_back(real);
    }
    if (std::string refusal = OutputRefusal(job.output, inputs); !refusal.empty()) {
        out.subject = job.output;
        out.reason = std::move(refusal);
        return out;
    }
    if (job.render == RenderKind::Fine && job.dumpDir.empty()) {
        bool needsEngine = false;
        if (CompilePlanned(job, out, needsEngine, progress) || !needsEngine) return out;
        // Without the automatic compile, or with the normalisation, the engine's passes come
        // first; the alignment's values (already in the job's settings) are not searched again.
        const CompileOutcome planned = out;
        const bool autoAlign = job.autoAlign, levelScene = job.levelScene;
        job.autoAlign = job.levelScene = false;
        out = CompileWithEngine(job, progress);
        job.autoAlign = autoAlign;
        job.levelScene = levelScene;
        out.aligned = planned.aligned;
        out.align = planned.align;
        out.lensFromDatabase = planned.lensFromDatabase;
        out.levelled = planned.levelled;
        out.level = planned.level;
        return out;
    }
    return CompileWithEngine(job, progress);
}

CompileOutcome Failed(const CompileJob& job, const std::string& reason) {
    CompileOutcome out;
    out.subject = job.pictures[0];
    out.reason = reason;
    return out;
}

}  // namespace

std::string LensReport(const CompileOutcome& outcome) {
    return outcome.lensFromDatabase.empty() ? std::string()
                                            : "lens from the database: " + outcome.lensFromDatabase + "\n";
}

std::string LevelReport(const LevelOutcome& level) {
    char line[200];
    if (level.found)
        std::snprintf(line, sizeof line, "  level: the panorama turned by %.3f degrees to stand level (%lld edges)\n",
                      level.TurnDegrees(), static_cast<long long>(level.edges));
    else
        std::snprintf(line, sizeof line, "  level: nothing turned: %s\n", level.reason.c_str());
    return line;
}

// A set too large for the memory of this machine fails by itself, named, instead of ending
// the whole run (and, in a batch, the other sets with it).
CompileOutcome CompileSetToFile(CompileJob& job, Progress& progress) {
    try {
        return CompileSetToFileUnguarded(job, progress);
    } catch (const std::bad_alloc&) {
        return Failed(job, kSetTooLargeForMemory);
    } catch (const std::length_error&) {  // a block larger than any allocation can be
        return Failed(job, kSetTooLargeForMemory);
    } catch (const std::exception& e) {  // never expected: still this set alone fails
        return Failed(job, std::string("cannot be compiled (") + e.what() + ")");
    }
}

}  // namespace rr::cli
