/*
 * Compiles a saved project into one output file. The project is read and restored into an engine
 * on the heap, together with its settings and logo. Exact writes the engine's own panorama; fine
 * reads the pictures again and renders them through the engine's values. The output's lock is held
 * for the whole run, and an allocation failure becomes a failure named by the project.
 */
#include "cli/compile_project.h"

#include <memory>
#include <new>

#include "cli/cli_common.h"
#include "core/fisheye/read_set.h"
#include "core/formats/output_lock.h"
#include "core/project/project_file.h"
#include "core/render/render.h"

namespace rr::cli {

namespace {

// Leaves `ok` and `cancelled` false, so the caller reports `subject` and `reason`.
CompileOutcome Failure(const std::string& subject, const std::string& reason) {
    CompileOutcome out;
    out.subject = subject;
    out.reason = reason;
    return out;
}

CompileOutcome CompileProjectUnguarded(const ProjectJob& job, Progress& progress) {
    OutputLock lock;
    // Taken before anything is read and held until the function returns, so a second run writing
    // the same output fails at once.
    if (!lock.Take(job.output)) return Failure(job.output, "is being written by another run at the same time");
    Project project;
    std::string error;
    if (!ReadProjectFile(job.project, project, error)) return Failure(job.project, error);
    // The project's engine: its values and the panorama it holds (the working images are large:
    // off the stack).
    auto engine = std::make_unique<Engine>();
    Settings settings;
    LogoState logo;
    const std::array<std::string, 3> names = project.pictures;
    const SquareFrame frame = project.frame;
    RestoreProject(project, *engine, settings, logo);
    // The sizes SetWorkingSize would give, without its working images: the project brings its own.
    engine->N = frame.N;
    engine->half = frame.N / 2;
    engine->W = 2 * frame.N;
    engine->H = frame.N;
    engine->wrapColumn = engine->W - engine->half;

    CompileOutcome out;
    // When metadata is asked for, the EXIF comes from the project's first picture.
    const std::string* shot = job.metadata ? &names[0] : nullptr;
    if (job.render == RenderKind::Exact) {
        // The panorama finished for saving: the logo's band over its bottom rows.
        StampLogo(*engine, logo);
        if (!WritePicture(engine->panorama, job.output, settings.live, out.reason, shot, &out.warning, nullptr,
                          progress)) {
            // A failed write counts as cancelled when a stop was asked; `out` then keeps
            // `WritePicture`'s reason and no subject.
            out.cancelled = progress.StopRequested();
            return out.cancelled ? out : Failure(job.output, out.reason);
        }
        out.ok = true;
        return out;
    }
    std::array<DecodedPicture, 3> pictures;
    // `ReadPictureSet` sets `out.subject` and `out.reason` itself, and `ok` stays false.
    if (!ReadPictureSet(names, pictures, out.subject, out.reason)) return out;
    RenderSource src;
    src.frame = frame;
    for (int k = 0; k < 3; ++k) src.pictures[size_t(k)] = &pictures[size_t(k)].image;
    const RenderValues values = RenderValuesOf(*engine);
    RenderOptions options;
    // For example, "native" has the width computed from the pictures and the engine's values,
    // while 4000 is used as given.
    options.width = job.width == kNativeWidth ? NativeWidth(src, values) : job.width;
    // Only a TIFF gets the 16-bit rows, and the logo is then stamped on those too.
    options.deep = OutputKindOf(job.output) == OutputKind::Tiff;
    RenderResult fine = RenderPanorama(src, values, options, progress);
    if (fine.cancelled) {
        out.cancelled = true;
        return out;
    }
    // A render failure is named by the first picture.
    if (!fine.ok) return Failure(names[0], fine.reason);
    StampLogoOnto(fine.image, logo, options.deep ? &fine.deep : nullptr);
    if (!WritePicture(fine.image, job.output, settings.live, out.reason, shot, &out.warning,
                      options.deep ? &fine.deep : nullptr, progress)) {
        out.cancelled = progress.StopRequested();
        return out.cancelled ? out : Failure(job.output, out.reason);
    }
    out.ok = true;
    return out;
}

}  // namespace

CompileOutcome CompileProjectToFile(const ProjectJob& job, Progress& progress) {
    try {
        return CompileProjectUnguarded(job, progress);
    } catch (const std::bad_alloc&) {
        // Only `bad_alloc` is caught here; any other exception leaves this function.
        return Failure(job.project, kSetTooLargeForMemory);
    }
}

}  // namespace rr::cli
